// Watches a running install from outside: a thread samples the bytes held
// in a few folders (regular files below each, links not followed) every few
// milliseconds and keeps the largest sum seen for each, and when each sum
// last changed. Folders may appear, vanish and change while it runs; a
// missing folder counts as 0 bytes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// Bytes of the regular files below `folder` now (0 when it is missing).
std::uintmax_t install_tree_bytes(const std::string& folder);

class install_disk_watch {
public:
    explicit install_disk_watch(std::vector<std::string> folders);
    ~install_disk_watch();                     // stops, as stop() does
    install_disk_watch(const install_disk_watch&) = delete;
    install_disk_watch& operator=(const install_disk_watch&) = delete;
    // Takes a last sample and ends the thread; peak() is final afterwards.
    void stop();
    // The largest byte count seen for folders[i] so far.
    std::uintmax_t peak(size_t i) const { return peaks_[i]; }
    // When the byte count of folders[i] last differed from the sample
    // before (the watch's start when it never did).
    std::chrono::steady_clock::time_point last_change(size_t i) const;
    // When it first differed from the sample before (the first sample is
    // compared with 0 bytes); the watch's start when it never did.
    std::chrono::steady_clock::time_point first_change(size_t i) const;

private:
    void sample();
    std::vector<std::string> folders_;
    std::vector<std::atomic<std::uintmax_t>> peaks_;
    std::vector<std::uintmax_t> last_;                           // the previous sample's counts
    std::vector<std::atomic<std::chrono::steady_clock::rep>> changed_;   // steady-clock ticks
    std::vector<std::atomic<std::chrono::steady_clock::rep>> first_;     // the same, the first change; 0: none yet
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::atomic<bool> done_{false};
    std::thread thread_;
};
