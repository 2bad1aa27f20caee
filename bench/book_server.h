#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace httplib {
class Server;
}

namespace pagora::bench {

// The book's website on 127.0.0.1: every file of a book folder, held in memory
// and served under two prefixes, "/fast/" at once and "/slow/" after a delay,
// so one server measures both the loopback and a distant site; and under
// "/faulty<N>/<run>/" with every Nth image ("/faulty/": every 20th)
// answering 503 with Retry-After: 1 once per run. "@ORIGIN@" in
// a served text file becomes "http://127.0.0.1:<port>" once the port is known.
class BookServer {
public:
    BookServer(const std::filesystem::path& book_folder, std::chrono::milliseconds slow_delay);
    ~BookServer();

    // Binds to a free port and returns it.
    int bind();
    // Serves until the process ends.
    void listen();

private:
    std::map<std::string, std::string, std::less<>> files_; // by path inside the book folder
    std::chrono::milliseconds slow_delay_;
    std::mutex faulted_mutex_;
    std::set<std::string> faulted_; // images that have had their one 503
    std::unique_ptr<httplib::Server> server_;
};

} // namespace pagora::bench
