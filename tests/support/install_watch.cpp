/*
 * Measures how many bytes each of a set of folders holds, over and over from a background thread,
 * so that a test can ask how large each grew and when it moved. The constructor starts the thread,
 * which calls sample() with 2 ms pauses until done_ is set, and sample() updates slot i of each
 * parallel vector for folder i. Peaks and change times are atomics because the accessors may read
 * them while the thread writes. last_ is plain, since stop() joins the thread before it samples
 * itself.
 */
#include "tests/support/install_watch.h"

#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;

std::uintmax_t install_tree_bytes(const std::string& folder)
{
    std::uintmax_t sum = 0;
    std::error_code ec;
    // A file removed between listing and sizing ends the walk early: that
    // sample is low, never high, so peaks stay honest.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code size_ec;
        // is_regular_file follows links, so the link test has to come first or a link's target
        // would be counted.
        if (!it->is_symlink(size_ec) && it->is_regular_file(size_ec)) {
            const std::uintmax_t size = fs::file_size(it->path(), size_ec);
            if (!size_ec)
                sum += size;
        }
    }
    return sum;
}

install_disk_watch::install_disk_watch(std::vector<std::string> folders)
    : folders_(std::move(folders)), peaks_(folders_.size()), last_(folders_.size()), changed_(folders_.size()),
      first_(folders_.size())
{
    for (auto& at : changed_)
        at = start_.time_since_epoch().count();
    thread_ = std::thread([this] {
        while (!done_) {
            sample();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}

install_disk_watch::~install_disk_watch()
{
    stop();
}

void install_disk_watch::stop()
{
    // A second call, such as the destructor's after an explicit stop(), ends here.
    if (!thread_.joinable())
        return;
    done_ = true;
    thread_.join();
    sample();
}

void install_disk_watch::sample()
{
    for (size_t i = 0; i < folders_.size(); ++i) {
        const std::uintmax_t now = install_tree_bytes(folders_[i]);
        if (now > peaks_[i])
            peaks_[i] = now;
        // Sums of 0, 100, 100, 40 give a peak of 100, a first change at the second sample and a
        // last change at the fourth.
        if (now != last_[i]) {
            changed_[i] = std::chrono::steady_clock::now().time_since_epoch().count();
            if (first_[i] == 0)
                first_[i] = changed_[i].load();
        }
        last_[i] = now;
    }
}

std::chrono::steady_clock::time_point install_disk_watch::last_change(size_t i) const
{
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(changed_[i].load()));
}

std::chrono::steady_clock::time_point install_disk_watch::first_change(size_t i) const
{
    const std::chrono::steady_clock::rep at = first_[i];
    return at == 0 ? start_ : std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(at));
}
