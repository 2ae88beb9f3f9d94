// SPDX-License-Identifier: GPL-3.0-or-later
// The fontconfig answers that the application asks for ahead, while Qt
// starts, are the ones the window's fonts then use: after the start they
// come without asking fontconfig again. Told apart by a fontconfig that
// knows no font at all put in place after the look-ahead: an answer kept
// from the look-ahead still names a face, one asked anew names none.
#include <fontconfig/fontconfig.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "classlib/fontmatch.h"
#include "classlib/forms.h"

namespace {

// While it lives, fontconfig's current configuration is one without fonts.
class NoFontsInstalled {
public:
    NoFontsInstalled() : saved_(FcConfigReference(nullptr)) {
        FcConfig* empty = FcConfigCreate();
        FcConfigSetCurrent(empty);
        FcConfigDestroy(empty);  // the current configuration holds its own reference
    }
    ~NoFontsInstalled() {
        FcConfigSetCurrent(saved_);
        FcConfigDestroy(saved_);
    }
    NoFontsInstalled(const NoFontsInstalled&) = delete;
    NoFontsInstalled& operator=(const NoFontsInstalled&) = delete;

private:
    FcConfig* saved_;
};

struct Answers {
    std::vector<std::pair<std::string, std::optional<std::string>>> looked_ahead;
    std::optional<std::string> never_asked;
};

Answers answers_without_fonts(const std::vector<std::string>& families, const std::string& other) {
    Answers answers;
    const NoFontsInstalled none;
    for (const std::string& family : families) answers.looked_ahead.emplace_back(family, gestavo::best_installed_match(family));
    answers.never_asked = gestavo::best_installed_match(other);
    return answers;
}

// The application of the test's main looked ahead for the window
// definitions' faces; no window has been built since.
TEST(FontLookAhead, TheApplicationsStartLeavesAnAnswerForEveryFaceOfTheDefinitions) {
    const std::vector<std::string> families = gestavo::font_names_of_definitions();
    ASSERT_FALSE(families.empty()) << "no window definition names a face";
    const Answers answers = answers_without_fonts(families, "Gestavo Face Never Asked For Before");
    ASSERT_EQ(answers.never_asked, std::nullopt) << "a fontconfig without fonts still gives a face: the test shows nothing";
    for (const auto& [family, answer] : answers.looked_ahead)
        EXPECT_TRUE(answer) << family << " was asked anew after the start, not taken from the look-ahead";
}

// A look-ahead of its own, waited for: its answers are kept, as the one
// it gave while the fonts were there.
TEST(FontLookAhead, AnswersAreKeptOnceItHasEnded) {
    const std::string family = "Gestavo Look-Ahead Probe Face";
    {
        gestavo::FontLookAhead ahead({family});
        ahead.Wait();
    }
    const Answers answers = answers_without_fonts({family}, "Gestavo Other Face Never Asked For");
    ASSERT_EQ(answers.never_asked, std::nullopt) << "a fontconfig without fonts still gives a face: the test shows nothing";
    EXPECT_TRUE(answers.looked_ahead.front().second) << "the look-ahead's answer was not kept";
}

}  // namespace
