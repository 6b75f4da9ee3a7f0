// The HTTP(S) client: one libcurl easy handle driven by a private multi handle, so that a stop
// request can wake the wait at once. libcurl is loaded at the first request.
#include "net/http_client.h"

#include "platform/library_functions.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <memory>

namespace korvane::net {
namespace {

// libcurl's soname (its interface has kept this number since 2006).
constexpr char kCurlLibrary[] = "libcurl.so.4";

// The libcurl functions this file calls, bound by name once the library is loaded: a run without a
// web request never loads libcurl and the TLS and protocol libraries it pulls in (about 30
// libraries: time before the program starts, and megabytes resident).
struct Curl {
  // Each pointer has the exact type of the libcurl function it names, so a call through it checks
  // its arguments as a direct call would; all stay null until loadCurl binds them.
  decltype(&curl_global_init) globalInit = nullptr;
  decltype(&curl_easy_init) easyInit = nullptr;
  decltype(&curl_easy_cleanup) easyCleanup = nullptr;
  decltype(&curl_easy_setopt) easySetopt = nullptr;
  decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
  decltype(&curl_easy_strerror) easyStrerror = nullptr;
  decltype(&curl_multi_init) multiInit = nullptr;
  decltype(&curl_multi_cleanup) multiCleanup = nullptr;
  decltype(&curl_multi_add_handle) multiAddHandle = nullptr;
  decltype(&curl_multi_remove_handle) multiRemoveHandle = nullptr;
  decltype(&curl_multi_perform) multiPerform = nullptr;
  decltype(&curl_multi_poll) multiPoll = nullptr;
  decltype(&curl_multi_wakeup) multiWakeup = nullptr;
  decltype(&curl_multi_info_read) multiInfoRead = nullptr;
  decltype(&curl_slist_append) slistAppend = nullptr;
  decltype(&curl_slist_free_all) slistFreeAll = nullptr;
};

using platform::bindFunction;

// Loads, binds and starts libcurl; null when it cannot. The library stays loaded for the run.
const Curl* loadCurl() {
  // RTLD_NOW resolves every symbol at load time, so a broken library fails here and not at a later
  // call; RTLD_LOCAL keeps its symbols out of the global namespace.
  void* library = ::dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  // Static so that the returned pointer stays valid for the whole run; loadCurl runs only once,
  // from curlLibrary's initializer.
  static Curl curl;
  // The && chain stops at the first name that cannot be bound and leaves the rest null; the null
  // return below then discards the whole table.
  const bool bound = bindFunction(library, "curl_global_init", curl.globalInit) &&
                     bindFunction(library, "curl_easy_init", curl.easyInit) &&
                     bindFunction(library, "curl_easy_cleanup", curl.easyCleanup) &&
                     bindFunction(library, "curl_easy_setopt", curl.easySetopt) &&
                     bindFunction(library, "curl_easy_getinfo", curl.easyGetinfo) &&
                     bindFunction(library, "curl_easy_strerror", curl.easyStrerror) &&
                     bindFunction(library, "curl_multi_init", curl.multiInit) &&
                     bindFunction(library, "curl_multi_cleanup", curl.multiCleanup) &&
                     bindFunction(library, "curl_multi_add_handle", curl.multiAddHandle) &&
                     bindFunction(library, "curl_multi_remove_handle", curl.multiRemoveHandle) &&
                     bindFunction(library, "curl_multi_perform", curl.multiPerform) &&
                     bindFunction(library, "curl_multi_poll", curl.multiPoll) &&
                     bindFunction(library, "curl_multi_wakeup", curl.multiWakeup) &&
                     bindFunction(library, "curl_multi_info_read", curl.multiInfoRead) &&
                     bindFunction(library, "curl_slist_append", curl.slistAppend) &&
                     bindFunction(library, "curl_slist_free_all", curl.slistFreeAll);
  // curl_global_init runs only after every function is bound, and a failed start is reported as
  // null, the same as a missing library.
  if (!bound || curl.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
  return &curl;
}

// The started library, loaded at the first call from any thread; null when it cannot start.
const Curl* curlLibrary() {
  // A function-local static is initialized once even when threads reach it together, so libcurl is
  // loaded and started at most once; a null result is kept too, so a failed load is never retried
  // in this process.
  static const Curl* const curl = loadCurl();
  return curl;
}

// How long one wait for socket activity lasts at most; the stop token wakes it earlier.
constexpr int kPollSliceMs = 1000;

// Per-request state that the two callbacks share through their user pointer; it lives on
// httpFetch's stack for the whole transfer.
struct Transfer {
  const HttpRequest* request = nullptr;
  std::string body;
  // Set by onBody when the cap is hit; resultOf reads it before the libcurl code, because the
  // write error it causes would otherwise map to Failed.
  bool tooLarge = false;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  // libcurl hands over size × count bytes per call; with maxBodyBytes 1,048,576, a body of
  // 1,048,000 bytes and a chunk of 1,000, the sum 1,049,000 is over the cap and nothing of the
  // chunk is kept.
  const std::size_t bytes = size * count;
  if (transfer->body.size() + bytes > transfer->request->maxBodyBytes) {
    transfer->tooLarge = true;
    return 0; // makes libcurl end the transfer with a write error
  }
  transfer->body.append(data, bytes);
  return bytes;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* transfer = static_cast<const Transfer*>(user);
  // A non-zero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK, which resultOf maps to
  // Stopped; libcurl calls this only because configure turns NOPROGRESS off.
  return transfer->request->stop.stop_requested() ? 1 : 0;
}

// The deleters look the library up again instead of holding it; they only run on handles made
// after curlLibrary returned non-null.
struct EasyDeleter {
  void operator()(CURL* easy) const { curlLibrary()->easyCleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curlLibrary()->multiCleanup(multi); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curlLibrary()->slistFreeAll(list); }
};

// The first matching rule wins: an overfull body first, then the libcurl code; codes not listed
// become Failed.
HttpResult resultOf(CURLcode code, const Transfer& transfer) {
  if (transfer.tooLarge) return HttpResult::TooLarge;
  switch (code) {
  case CURLE_OK:
    return HttpResult::Ok;
  case CURLE_UNSUPPORTED_PROTOCOL:
    return HttpResult::SchemeRefused;
  case CURLE_TOO_MANY_REDIRECTS:
    return HttpResult::TooManyRedirects;
  case CURLE_OPERATION_TIMEDOUT:
    return HttpResult::TimedOut;
  // Raised when the announced Content-Length is over MAXFILESIZE_LARGE, before any body arrives.
  case CURLE_FILESIZE_EXCEEDED:
    return HttpResult::TooLarge;
  case CURLE_HTTP_RETURNED_ERROR:
    return HttpResult::HttpError;
  case CURLE_ABORTED_BY_CALLBACK:
    return HttpResult::Stopped;
  case CURLE_PEER_FAILED_VERIFICATION:
  case CURLE_SSL_CONNECT_ERROR:
  case CURLE_SSL_CERTPROBLEM:
  case CURLE_SSL_CACERT_BADFILE:
  case CURLE_SSL_ISSUER_ERROR:
    return HttpResult::TlsError;
  default:
    return HttpResult::Failed;
  }
}

void configure(const Curl& curl, CURL* easy, const HttpRequest& request, Transfer& transfer, curl_slist* headers) {
  curl.easySetopt(easy, CURLOPT_URL, request.url.c_str());
  // libcurl then raises no signals for its time-outs, which a process calling it from several
  // threads at once needs.
  curl.easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
  if (request.method == HttpMethod::Head) curl.easySetopt(easy, CURLOPT_NOBODY, 1L);
  if (headers) curl.easySetopt(easy, CURLOPT_HTTPHEADER, headers);
  if (!request.userAgent.empty()) curl.easySetopt(easy, CURLOPT_USERAGENT, request.userAgent.c_str());
  // The same list applies to the first URL and to redirect targets, so a redirect cannot leave the
  // allowed schemes; a refused scheme ends with CURLE_UNSUPPORTED_PROTOCOL, mapped to
  // SchemeRefused.
  curl.easySetopt(easy, CURLOPT_PROTOCOLS_STR, request.allowedSchemes.c_str());
  curl.easySetopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, request.allowedSchemes.c_str());
  // With 0, FOLLOWLOCATION stays off and a 3xx answer comes back as the final status, which
  // httpFetch turns into HttpError.
  if (request.maxRedirects > 0) {
    curl.easySetopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl.easySetopt(easy, CURLOPT_MAXREDIRS, request.maxRedirects);
  }
  // setopt is variadic and reads a long here, hence the casts of the chrono counts.
  curl.easySetopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout.count()));
  curl.easySetopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout.count()));
  // A HEAD answer's Content-Length describes a body that is never read.
  if (request.method == HttpMethod::Get) {
    curl.easySetopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
  }
  // 4xx and 5xx statuses end the transfer with CURLE_HTTP_RETURNED_ERROR instead of delivering
  // their body.
  curl.easySetopt(easy, CURLOPT_FAILONERROR, 1L);
  curl.easySetopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 makes libcurl check that the certificate matches the host name of the URL.
  curl.easySetopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!request.caFile.empty()) curl.easySetopt(easy, CURLOPT_CAINFO, request.caFile.c_str());
  curl.easySetopt(easy, CURLOPT_WRITEFUNCTION, onBody);
  curl.easySetopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl.easySetopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl.easySetopt(easy, CURLOPT_XFERINFODATA, &transfer);
  // Turns the progress callback on, so onProgress can end the transfer.
  curl.easySetopt(easy, CURLOPT_NOPROGRESS, 0L);
}

HttpResponse failure(HttpResult result, std::string error) {
  HttpResponse response;
  response.result = result;
  response.error = std::move(error);
  return response;
}

} // namespace

// The result reflects the one cached load, so every call after the first gives the same answer.
bool initHttp() { return curlLibrary() != nullptr; }

HttpResponse httpFetch(const HttpRequest& request) {
  // Checked before libcurl is looked up, so an already stopped request never loads the library.
  if (request.stop.stop_requested()) return failure(HttpResult::Stopped, "stopped before the request");
  const Curl* curl = curlLibrary();
  if (!curl) return failure(HttpResult::Failed, "libcurl could not be loaded or started");
  // Both handles are released by their deleters on every return below.
  std::unique_ptr<CURL, EasyDeleter> easy(curl->easyInit());
  std::unique_ptr<CURLM, MultiDeleter> multi(curl->multiInit());
  if (!easy || !multi) return failure(HttpResult::Failed, "libcurl could not start a transfer");

  std::unique_ptr<curl_slist, ListDeleter> headers;
  for (const std::string& header : request.headers) {
    // For the first header the list head is null and libcurl starts a new list; on failure it
    // returns null, and the list built so far stays in headers and is freed on return.
    curl_slist* grown = curl->slistAppend(headers.get(), header.c_str());
    if (!grown) return failure(HttpResult::Failed, "out of memory");
    (void)headers.release();
    // headers was released just above because the grown list can have the same head as the old
    // one; reset would otherwise free the list it is about to own.
    headers.reset(grown);
  }

  Transfer transfer;
  transfer.request = &request;
  // libcurl writes its detail text here on failure; zero-filled, so an empty first byte means no
  // text was written.
  char errorText[CURL_ERROR_SIZE] = {};
  curl->easySetopt(easy.get(), CURLOPT_ERRORBUFFER, errorText);
  configure(*curl, easy.get(), request, transfer, headers.get());

  // The easy handle runs only inside the private multi handle, which is what lets the stop
  // callback wake a poll.
  if (curl->multiAddHandle(multi.get(), easy.get()) != CURLM_OK) {
    return failure(HttpResult::Failed, "libcurl could not start a transfer");
  }
  CURLcode code = CURLE_OK;
  bool done = false;
  {
    // Wakes the poll below from the thread that requests the stop; unregistered before the
    // multi handle goes away.
    std::stop_callback wake(request.stop, [curl, m = multi.get()] { curl->multiWakeup(m); });
    // If a stop was requested before the callback was registered, the callback ran at once and the
    // first check below ends the transfer.
    while (!done) {
      // Checked on each round, after a wake-up or a full poll slice, so a stop ends the wait
      // within one slice at most, and at once when the callback woke the poll.
      if (request.stop.stop_requested()) {
        // The same code the progress callback produces, so both paths end as Stopped.
        code = CURLE_ABORTED_BY_CALLBACK;
        break;
      }
      int running = 0;
      if (curl->multiPerform(multi.get(), &running) != CURLM_OK) {
        // A multi-handle error ends as Failed through resultOf's default case.
        code = CURLE_FAILED_INIT;
        break;
      }
      int queued = 0;
      // All queued messages are drained; the DONE message of the single easy handle carries the
      // transfer's own result code.
      while (CURLMsg* message = curl->multiInfoRead(multi.get(), &queued)) {
        if (message->msg == CURLMSG_DONE) {
          code = message->data.result;
          done = true;
        }
      }
      if (done) break;
      // Waits for socket activity, libcurl's own time-outs or a wake-up, for at most kPollSliceMs.
      if (curl->multiPoll(multi.get(), nullptr, 0, kPollSliceMs, nullptr) != CURLM_OK) {
        code = CURLE_FAILED_INIT;
        break;
      }
    }
  }

  HttpResponse response;
  // Read even on failure, so an HTTP error keeps the status that caused it.
  curl->easyGetinfo(easy.get(), CURLINFO_RESPONSE_CODE, &response.status);
  // Removed before the unique_ptrs destroy the multi handle and then the easy handle.
  curl->multiRemoveHandle(multi.get(), easy.get());
  response.result = resultOf(code, transfer);
  // Example: with maxRedirects 0, a 301 arrives as CURLE_OK with status 301 and becomes HttpError.
  if (response.result == HttpResult::Ok && (response.status < 200 || response.status > 299)) {
    // FAILONERROR covers 4xx and 5xx; this catches 1xx and an unfollowed 3xx.
    response.result = HttpResult::HttpError;
  }
  if (response.result == HttpResult::Ok) {
    // The body is handed over only on success; a failed request reports an empty body even when
    // part of it arrived.
    response.body = std::move(transfer.body);
  } else {
    // The detail text is preferred; a stop seen by the loop leaves the buffer empty, so the
    // generic text of CURLE_ABORTED_BY_CALLBACK is used.
    response.error = errorText[0] ? errorText : curl->easyStrerror(code);
  }
  return response;
}

const char* httpResultName(HttpResult result) {
  switch (result) {
  case HttpResult::Ok: return "ok";
  case HttpResult::SchemeRefused: return "scheme refused";
  case HttpResult::TooManyRedirects: return "too many redirects";
  case HttpResult::TimedOut: return "timed out";
  case HttpResult::TooLarge: return "body too large";
  case HttpResult::HttpError: return "HTTP error status";
  case HttpResult::TlsError: return "TLS error";
  case HttpResult::Stopped: return "stopped";
  case HttpResult::Failed: return "failed";
  }
  // Reached only for a value outside the listed enumerators, such as one cast from an integer.
  return "unknown";
}

} // namespace korvane::net
