/*
 * Makes a one-day self-signed key and certificate with the openssl tool inside a temporary folder,
 * then runs an httplib HTTPS server for them on a background thread. If openssl fails, no server
 * is made, port_ stays 0 and ready() is false. The destructor stops the server before joining its
 * thread.
 */
#include <httplib.h>

#include "self_signed_server.h"

#include <chrono>
#include <cstdlib>

namespace pagora::testing {

SelfSignedServer::SelfSignedServer()
{
    const auto key = folder_ / "key.pem";
    const auto certificate = folder_ / "cert.pem";
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
                                " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                key.string() + "' -out '" + certificate.string() + "' >/dev/null 2>&1";
    // A nonzero exit leaves server_ null, so the destructor and ready() have nothing to act on.
    if (std::system(command.c_str()) != 0) return;
    server_ = std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str());
    server_->Get(".*", [this](const httplib::Request&, httplib::Response& response) {
        ++served_;
        response.set_content("SECRET", "image/jpeg");
    });
    // The system chooses a free port; listen_after_bind then serves on the socket already bound
    // here.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Polls up to 500 times at 10 ms, about five seconds, and returns quietly even if the server
    // never starts.
    for (int i = 0; i < 500 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

SelfSignedServer::~SelfSignedServer()
{
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
}

bool SelfSignedServer::ready() const
{
    return server_ && server_->is_valid() && port_ > 0;
}

std::string SelfSignedServer::url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

} // namespace pagora::testing
