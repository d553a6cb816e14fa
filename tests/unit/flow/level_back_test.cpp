// The level given back at sign-in: a returning pupil the notebook knows finds
// its last level typed in the control test's field, and the screens are the
// ones of a pupil who typed it; for anyone else they are the usual ones.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "exercises/run_state.hpp"
#include "flow/program.hpp"
#include "flow/screens.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/scripted_platform.hpp"

namespace orbeline {
namespace {

class Levels final : public LevelLookup {
public:
    explicit Levels(std::initializer_list<std::pair<const std::string, std::string>> levels)
        : levels_(std::move(levels)) {}
    std::string levelOf(std::string_view name) const override {
        ++asked;
        const auto found = levels_.find(std::string(name));
        return found == levels_.end() ? std::string{} : found->second;
    }
    mutable int asked = 0;

private:
    std::map<std::string, std::string> levels_;
};

struct SignInRun {
    std::vector<std::string> screens;  // each wait's whole screen, cursor included
    PupilRecord pupil;
};

// Signs in, typing one chunk at each wait; every screen the pupil waited on.
SignInRun signInWith(const std::vector<std::string>& chunks, const LevelLookup* levels) {
    testing::ScriptedPlatform p;
    Console con{p};
    con.screen.setWidth(40);
    p.setIdlePollLimit(1000);
    SignInRun run;
    run.pupil = PupilRecord{"ANCIEN", 42, 41};
    run.pupil.levelGiven = LevelGiven::Confirmed;
    std::size_t next = 0;
    p.onIdle([&](testing::ScriptedPlatform& pl, const TextScreen& s) {
        run.screens.push_back(testing::dumpScreen(s) +
                              (s.cursorVisible() ? "cursor shown" : "cursor hidden"));
        if (next < chunks.size()) pl.type(chunks[next++]);
    });
    signIn(con, run.pupil, levels);
    EXPECT_EQ(next, chunks.size()) << "every chunk typed";
    return run;
}

TEST(LevelGivenBack, EnterConfirmsTheLevelTheScreenShowsAsIfTyped) {
    const Levels levels{{"LEA", "12"}};
    const SignInRun given = signInWith({"LEA\r", "OUI\r", "\r"}, &levels);
    // The pupil who types 12 sees, before Enter, what the given one sees.
    const SignInRun typed = signInWith({"LEA\r", "OUI\r", "12", "\r"}, nullptr);
    ASSERT_EQ(given.screens.size(), 3u);
    ASSERT_EQ(typed.screens.size(), 4u);
    EXPECT_EQ(given.screens[0], typed.screens[0]);
    EXPECT_EQ(given.screens[1], typed.screens[1]);
    EXPECT_EQ(given.screens[2], typed.screens[3]);
    EXPECT_NE(given.screens[2].find("AU TEST DE CONTROLE: 12"), std::string::npos)
        << given.screens[2];
    EXPECT_EQ(given.pupil.level, 12.0f);
    EXPECT_EQ(given.pupil.previousLevel, 12.0f);
    EXPECT_EQ(given.pupil.levelGiven, LevelGiven::Confirmed);
    EXPECT_EQ(typed.pupil.levelGiven, LevelGiven::None);
    EXPECT_EQ(levels.asked, 1);
}

TEST(LevelGivenBack, BackspaceAndDigitsChangeItAsInAnyField) {
    struct Case {
        const char* name;
        std::vector<std::string> givenKeys;  // after the name and OUI
        std::vector<std::string> typedKeys;  // the same screens, typed from empty
        float level;
    };
    const std::vector<Case> cases = {
        {"one erased, one typed", {"\b", "5\r"}, {"12", "\b", "5\r"}, 15},
        {"both erased, one typed", {"\b\b", "7\r"}, {"12", "\b\b", "7\r"}, 7},
        {"a digit added after it", {"3\r"}, {"12", "3\r"}, 12},  // "123" is refused ...
        {"erased and typed again", {"\b\b", "12\r"}, {"12", "\b\b", "12\r"}, 12},
    };
    const Levels levels{{"LEA", "12"}};
    for (const Case& c : cases) {
        std::vector<std::string> givenChunks = {"LEA\r", "OUI\r"};
        givenChunks.insert(givenChunks.end(), c.givenKeys.begin(), c.givenKeys.end());
        std::vector<std::string> typedChunks = {"LEA\r", "OUI\r"};
        typedChunks.insert(typedChunks.end(), c.typedKeys.begin(), c.typedKeys.end());
        if (std::string(c.name) == "a digit added after it") {
            // ... and asked again in an empty field, as any refused answer.
            givenChunks.push_back("12\r");
            typedChunks.push_back("12\r");
        }
        const SignInRun given = signInWith(givenChunks, &levels);
        const SignInRun typed = signInWith(typedChunks, nullptr);
        ASSERT_EQ(given.screens.size() + 1, typed.screens.size()) << c.name;
        EXPECT_EQ(given.screens[0], typed.screens[0]) << c.name;
        EXPECT_EQ(given.screens[1], typed.screens[1]) << c.name;
        for (std::size_t i = 2; i < given.screens.size(); ++i)
            EXPECT_EQ(given.screens[i], typed.screens[i + 1]) << c.name << ", wait " << i;
        EXPECT_EQ(given.pupil.level, c.level) << c.name;
        EXPECT_EQ(given.pupil.previousLevel, c.level) << c.name;
        EXPECT_EQ(given.pupil.levelGiven, LevelGiven::Typed) << c.name;
    }
}

// Without a notebook, for a name it does not know, for a new pupil, or for a
// level the field could not take: the screens of today, wait by wait.
TEST(LevelGivenBack, OtherwiseTheScreensAreExactlyTheUsualOnes) {
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
    };
    const std::vector<Case> cases = {
        {"unknown name", {"ZOE\r", "OUI\r", "8\r"}},
        {"a longer name", {"LEAB\r", "OUI\r", "8\r"}},
        {"new pupil", {"LEA\r", "NON\r", "CP\r"}},
        {"level out of the field's range", {"BOB\r", "OUI\r", "8\r"}},
        {"no level", {"EVA\r", "OUI\r", "8\r"}},
    };
    const Levels levels{{"LEA", "12"}, {"BOB", "100"}, {"EVA", ""}};
    for (const Case& c : cases) {
        const SignInRun with = signInWith(c.chunks, &levels);
        const SignInRun without = signInWith(c.chunks, nullptr);
        EXPECT_EQ(with.screens, without.screens) << c.name;
        EXPECT_EQ(with.pupil.level, without.pupil.level) << c.name;
        EXPECT_EQ(with.pupil.previousLevel, without.pupil.previousLevel) << c.name;
        EXPECT_EQ(with.pupil.levelGiven, LevelGiven::None) << c.name;
        EXPECT_EQ(without.pupil.levelGiven, LevelGiven::None) << c.name;
    }
}

}  // namespace
}  // namespace orbeline
