/*
 * Serves a book folder from memory over HTTP on the loopback address with cpp-httplib. The
 * constructor reads every regular file into files_, keyed by its path relative to the folder, and
 * registers two handlers: one for /fast/ and /slow/, the latter sleeping slow_delay_ first, and
 * one for /faulty paths, where chosen images answer their first request with 503. bind must run
 * before listen: it picks the port and rewrites the origin marker in the text files that the
 * handlers then serve.
 */
#include "book_server.h"

#include "book_files.h"

#include <algorithm>
#include <cstdlib>
#include <httplib.h>
#include <mutex>
#include <set>
#include <thread>

namespace pagora::bench {

BookServer::BookServer(const std::filesystem::path& book_folder, std::chrono::milliseconds slow_delay)
    : slow_delay_(slow_delay), server_(std::make_unique<httplib::Server>())
{
    // A kept-alive connection holds one of the pool's threads while it is
    // open: enough of them for a proxy's kept connections and many downloads
    // in parallel.
    server_->new_task_queue = [] { return new httplib::ThreadPool(64); };
    for (const auto& entry : std::filesystem::recursive_directory_iterator(book_folder)) {
        if (entry.is_regular_file())
            files_[entry.path().lexically_relative(book_folder).generic_string()] = read_whole_file(entry.path());
    }
    server_->Get(R"(/(fast|slow)/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
        // The delay comes before the lookup, so a /slow/ request for a missing file also waits
        // before its 404.
        if (request.matches[1] == "slow") std::this_thread::sleep_for(slow_delay_);
        const auto it = files_.find(request.matches[2].str());
        if (it == files_.end()) {
            response.status = 404;
            return;
        }
        const bool is_image = it->first.ends_with(".jpg");
        response.set_content(it->second, is_image ? "image/jpeg" : "text/html; charset=utf-8");
    });

    // Under /faulty<N>/<run>/ every Nth image (every 20th under /faulty/)
    // answers 503 once per run, asking for a second's pause (Retry-After: 1),
    // then as usual: the faults a download must ride out.
    server_->Get(R"(/faulty(\d*)/([^/]+)/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string every = request.matches[1].str();
        // No digits give a period of 20; "0" is raised to 1 by std::max, so every image faults and
        // the modulo never divides by zero.
        const int period = every.empty() ? 20 : std::max(1, std::atoi(every.c_str()));
        const std::string path = request.matches[3].str();
        const auto it = files_.find(path);
        if (it == files_.end()) {
            response.status = 404;
            return;
        }
        const bool is_image = it->first.ends_with(".jpg");
        if (is_image) {
            const auto slash = path.rfind('/');
            // atoi stops at ".jpg", so "files/mobile/40.jpg" gives page 40, which faults under a
            // period of 20 or 40 but not 30.
            const int page = std::atoi(path.c_str() + (slash == std::string::npos ? 0 : slash + 1));
            std::lock_guard lock(faulted_mutex_);
            // The key is the whole request path, including the run segment, so a new run faults
            // the same images again; the insert succeeds only the first time, and the mutex guards
            // faulted_ because pool threads call handlers concurrently.
            if (page % period == 0 && faulted_.insert(request.path).second) {
                response.status = 503;
                response.set_header("Retry-After", "1");
                response.set_content("<html><body>Try again</body></html>", "text/html");
                return;
            }
        }
        response.set_content(it->second, is_image ? "image/jpeg" : "text/html; charset=utf-8");
    });
}

BookServer::~BookServer() = default;

int BookServer::bind()
{
    const int port = server_->bind_to_any_port("127.0.0.1");
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    for (auto& [name, content] : files_) {
        // Only non-JPEG files are rewritten; 8 is the length of "@ORIGIN@". Searching again from
        // `at` cannot loop, because the inserted origin never contains the marker.
        if (name.ends_with(".jpg")) continue;
        for (auto at = content.find("@ORIGIN@"); at != std::string::npos; at = content.find("@ORIGIN@", at))
            content.replace(at, 8, origin);
    }
    return port;
}

void BookServer::listen()
{
    // Blocks this thread while serving.
    server_->listen_after_bind();
}

} // namespace pagora::bench
