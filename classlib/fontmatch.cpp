// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/fontmatch.h"

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <map>
#include <system_error>
#include <utility>

namespace gestavo {

namespace {

// Fontconfig's answers, each family asked once: by the look-ahead's thread
// while it runs (and nobody else then touches them), else by the caller.
std::map<std::string, std::optional<std::string>> g_answers;
std::atomic<bool> g_looking_ahead{false};

// As Qt asks for the faces that stand in for a missing one: the family, the
// configuration's substitutions, the defaults (upright, regular, the
// locale's language); the best of all installed faces.
std::optional<std::string> ask_fontconfig(const std::string& family) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return std::nullopt;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;
    std::optional<std::string> answer;
    FcChar8* name = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
        answer = reinterpret_cast<const char*>(name);
    FcPatternDestroy(match);
    return answer;
}

}  // namespace

FontLookAhead::FontLookAhead(std::vector<std::string> families) {
    g_looking_ahead = true;
    try {
        thread_ = std::thread([families = std::move(families)] {
            FcInit();
            for (const std::string& family : families) g_answers.emplace(family, ask_fontconfig(family));
        });
    } catch (const std::system_error&) {
        // No thread to spare: fontconfig starts when Qt asks, and each
        // answer is asked when it is needed.
        g_looking_ahead = false;
    }
}

void FontLookAhead::Wait() {
    if (!thread_.joinable()) return;
    thread_.join();
    g_looking_ahead = false;
}

std::optional<std::string> best_installed_match(const std::string& family) {
    if (g_looking_ahead) return ask_fontconfig(family);
    if (const auto found = g_answers.find(family); found != g_answers.end()) return found->second;
    return g_answers.emplace(family, ask_fontconfig(family)).first->second;
}

}  // namespace gestavo
