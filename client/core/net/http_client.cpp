// The HTTP(S) client: one libcurl easy handle driven by a private multi handle, so that a stop
// request can wake the wait at once.
#include "net/http_client.h"

#include <curl/curl.h>

#include <memory>

namespace korvane::net {
namespace {

// How long one wait for socket activity lasts at most; the stop token wakes it earlier.
constexpr int kPollSliceMs = 1000;

struct Transfer {
  const HttpRequest* request = nullptr;
  std::string body;
  bool tooLarge = false;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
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
  return transfer->request->stop.stop_requested() ? 1 : 0;
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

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

void configure(CURL* easy, const HttpRequest& request, Transfer& transfer, curl_slist* headers) {
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  if (request.method == HttpMethod::Head) curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  if (headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  if (!request.userAgent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, request.allowedSchemes.c_str());
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, request.allowedSchemes.c_str());
  if (request.maxRedirects > 0) {
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, request.maxRedirects);
  }
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout.count()));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout.count()));
  // A HEAD answer's Content-Length describes a body that is never read.
  if (request.method == HttpMethod::Get) {
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
  }
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!request.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, request.caFile.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
}

HttpResponse failure(HttpResult result, std::string error) {
  HttpResponse response;
  response.result = result;
  response.error = std::move(error);
  return response;
}

} // namespace

bool initHttp() {
  static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ok;
}

HttpResponse httpFetch(const HttpRequest& request) {
  if (request.stop.stop_requested()) return failure(HttpResult::Stopped, "stopped before the request");
  if (!initHttp()) return failure(HttpResult::Failed, "libcurl could not start");
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!easy || !multi) return failure(HttpResult::Failed, "libcurl could not start a transfer");

  std::unique_ptr<curl_slist, ListDeleter> headers;
  for (const std::string& header : request.headers) {
    curl_slist* grown = curl_slist_append(headers.get(), header.c_str());
    if (!grown) return failure(HttpResult::Failed, "out of memory");
    (void)headers.release();
    headers.reset(grown);
  }

  Transfer transfer;
  transfer.request = &request;
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, errorText);
  configure(easy.get(), request, transfer, headers.get());

  if (curl_multi_add_handle(multi.get(), easy.get()) != CURLM_OK) {
    return failure(HttpResult::Failed, "libcurl could not start a transfer");
  }
  CURLcode code = CURLE_OK;
  bool done = false;
  {
    // Wakes the poll below from the thread that requests the stop; unregistered before the
    // multi handle goes away.
    std::stop_callback wake(request.stop, [m = multi.get()] { curl_multi_wakeup(m); });
    while (!done) {
      if (request.stop.stop_requested()) {
        code = CURLE_ABORTED_BY_CALLBACK;
        break;
      }
      int running = 0;
      if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
        code = CURLE_FAILED_INIT;
        break;
      }
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
        if (message->msg == CURLMSG_DONE) {
          code = message->data.result;
          done = true;
        }
      }
      if (done) break;
      if (curl_multi_poll(multi.get(), nullptr, 0, kPollSliceMs, nullptr) != CURLM_OK) {
        code = CURLE_FAILED_INIT;
        break;
      }
    }
  }

  HttpResponse response;
  curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &response.status);
  curl_multi_remove_handle(multi.get(), easy.get());
  response.result = resultOf(code, transfer);
  if (response.result == HttpResult::Ok && (response.status < 200 || response.status > 299)) {
    // FAILONERROR covers 4xx and 5xx; this catches 1xx and an unfollowed 3xx.
    response.result = HttpResult::HttpError;
  }
  if (response.result == HttpResult::Ok) {
    response.body = std::move(transfer.body);
  } else {
    response.error = errorText[0] ? errorText : curl_easy_strerror(code);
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
  return "unknown";
}

} // namespace korvane::net
