/*
 * Creates one libVLC instance at start-up and keeps it alive in a file-local owning pointer, which
 * releases it with libvlc_release at static destruction. The arguments are "--quiet" plus, only
 * when the file at VLC_PATH exists, a plug-in path naming that file's folder. A failed start
 * throws with libVLC's own error message, or a fallback when it has none.
 */
#include "playback/startup_instance.h"

#include <QFileInfo>
#include <QString>

#include <vlc/vlc.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct InstanceRelease {
    void operator()(libvlc_instance_t* p) const { libvlc_release(p); }
};

// Lives until static destruction; nothing reads it, it only has to exist.
std::unique_ptr<libvlc_instance_t, InstanceRelease> instance;

} // namespace

void create_startup_instance() {
    const std::string path = VLC_PATH;
    std::vector<std::string> args{"--quiet"};
    // The plug-in path is VLC_PATH up to, not including, its last '/', which is the folder holding
    // the library.
    if (QFileInfo::exists(QString::fromUtf8(VLC_PATH)))
        args.push_back("--plugin-path=" + path.substr(0, path.rfind('/')));

    // These pointers point into the strings in args, so args must outlive the libvlc_new call.
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    std::unique_ptr<libvlc_instance_t, InstanceRelease> created(
        libvlc_new(static_cast<int>(argv.size()), argv.data()));
    if (!created) {
        const char* reason = libvlc_errmsg();
        throw std::runtime_error(std::string("libVLC could not be started: ") +
                                 (reason != nullptr ? reason : "no usable libVLC installation"));
    }
    // A second call replaces the held instance and releases the earlier one.
    instance = std::move(created);
}
