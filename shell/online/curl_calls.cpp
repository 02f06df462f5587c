#include "shell/online/curl_calls.h"

#include <dlfcn.h>

#include <mutex>

namespace {

template <typename Call>
bool Find(void* library, const char* name, Call& call) {
  call = reinterpret_cast<Call>(dlsym(library, name));
  return call != nullptr;
}

bool Open(CurlCalls& calls) {
  // The soname of the libcurl the game is built and packaged with.
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  const bool found = Find(library, "curl_global_init", calls.global_init) &&
                     Find(library, "curl_easy_init", calls.easy_init) &&
                     Find(library, "curl_easy_cleanup", calls.easy_cleanup) &&
                     Find(library, "curl_easy_setopt", calls.easy_setopt) &&
                     Find(library, "curl_easy_getinfo", calls.easy_getinfo) &&
                     Find(library, "curl_easy_strerror", calls.easy_strerror) &&
                     Find(library, "curl_multi_init", calls.multi_init) &&
                     Find(library, "curl_multi_cleanup", calls.multi_cleanup) &&
                     Find(library, "curl_multi_add_handle", calls.multi_add_handle) &&
                     Find(library, "curl_multi_remove_handle", calls.multi_remove_handle) &&
                     Find(library, "curl_multi_perform", calls.multi_perform) &&
                     Find(library, "curl_multi_poll", calls.multi_poll) &&
                     Find(library, "curl_multi_info_read", calls.multi_info_read) &&
                     Find(library, "curl_slist_append", calls.slist_append) &&
                     Find(library, "curl_slist_free_all", calls.slist_free_all);
  // Kept open for the rest of the process: its handles may outlive any one caller.
  return found && calls.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

}  // namespace

const CurlCalls* Curl() {
  static CurlCalls calls;
  static bool opened = false;
  static std::once_flag once;
  std::call_once(once, [] { opened = Open(calls); });
  return opened ? &calls : nullptr;
}
