// httplib's routing and handlers, given the requests the front has read whole: each is read
// from memory and answered into memory, so no handler ever waits on a client.
#pragma once

#include <httplib.h>

#include <string>

#include "server/front.h"

class HttpApp : public httplib::Server {
 public:
  // The answer's bytes; `close` is set when the connection is to close after it.
  std::string Serve(const FrontRequest& request, bool& close);
};
