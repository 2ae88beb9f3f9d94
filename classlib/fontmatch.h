// SPDX-License-Identifier: GPL-3.0-or-later
// Fontconfig's answers that the window's fonts need, asked ahead of time.
// Qt reads fonts through fontconfig; a face that a definition names but
// that is not installed Qt looks up by having fontconfig sort every
// installed face by its likeness to it, and takes the first. Asked here for
// the best match alone, on a thread of its own while Qt starts, the answer
// is the same and is ready when the window is built. Standard library and
// fontconfig only.
#pragma once

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace gestavo {

// Reads fontconfig's configuration and finds the best matches of the
// families given, on a thread of its own, from construction to Wait().
class FontLookAhead {
public:
    explicit FontLookAhead(std::vector<std::string> families);
    ~FontLookAhead() { Wait(); }
    FontLookAhead(const FontLookAhead&) = delete;
    FontLookAhead& operator=(const FontLookAhead&) = delete;

    // Waits for the thread; the answers are kept for best_installed_match.
    void Wait();

private:
    std::thread thread_;
};

// The family of the installed face that the user's fontconfig
// configuration matches best to `family`; none when fontconfig has no
// answer. Each family is asked once, by the look-ahead or when first
// needed after it; while a look-ahead runs, asked anew.
std::optional<std::string> best_installed_match(const std::string& family);

}  // namespace gestavo
