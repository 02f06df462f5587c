/*
 * Lets httplib process a request that is already in memory: MemoryStream hands it request.bytes
 * and collects the answer in out, which Serve moves to its caller.
 */
#include "server/http_app.h"

#include <algorithm>
#include <cstring>

namespace {

class MemoryStream : public httplib::Stream {
 public:
  explicit MemoryStream(const FrontRequest& request) : request_(request) {}

  bool is_readable() const override { return at_ < request_.bytes.size(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    // At the end of the bytes n is 0, which a reader takes as the end of the stream.
    const size_t n = std::min(size, request_.bytes.size() - at_);
    std::memcpy(ptr, request_.bytes.data() + at_, n);
    at_ += n;
    return static_cast<ssize_t>(n);
  }
  using httplib::Stream::write;
  ssize_t write(const char* ptr, size_t size) override {
    out.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = request_.address;
    port = request_.port;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip.clear();
    port = 0;
  }
  socket_t socket() const override { return INVALID_SOCKET; }

  std::string out;

 private:
  // Held by reference, so the request must outlive the stream.
  const FrontRequest& request_;
  size_t at_ = 0;
};

}  // namespace

std::string HttpApp::Serve(const FrontRequest& request, bool& close) {
  MemoryStream stream(request);
  bool closed = false;
  const bool served = process_request(stream, request.close, closed, {});
  // close is only ever raised here, not cleared; a request httplib failed to process closes the
  // connection too.
  close = close || closed || !served;
  return std::move(stream.out);
}
