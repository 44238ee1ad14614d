#pragma once

#include <fstream>
#include <string>

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"), 0 when absent.
inline long statusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size()));
    return 0;
}

// The peak resident memory that one piece of work adds: the high-water mark is reset to the
// current size first (Linux clear_refs 5).
class PeakGrowth {
public:
    PeakGrowth()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        before_ = statusKb("VmRSS:");
    }
    double megabytes() const { return double(statusKb("VmHWM:") - before_) / 1024; }

private:
    long before_;
};
