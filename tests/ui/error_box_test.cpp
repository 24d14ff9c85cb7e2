/*
 * Pins down the three parts of the error box: the caption derived from the executable's path, the
 * message text with its closing period, and the box itself. The two text rules are checked from
 * tables, one row per edge case, without opening a window. The last test then opens a real box and
 * checks that it carries both results.
 */
#include "ui/error_box.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string_view>

#include "dialog_watch.h"

namespace clausemill {
namespace {

struct CaptionCase {
    const char* name;
    const char* executablePath;
    const char* caption;
};

TEST(ErrorBoxCaption, IsTheExecutableNameUpToItsFirstPeriodWithTheRestLowered) {
    // A hex escape runs on through every hex digit after it: \x84 ends here only because R is not
    // one. A letter from A to F in that place would need a split literal.
    const CaptionCase cases[] = {
        {"plain_lower_case_name", "/usr/bin/clausemill", "clausemill"},
        {"first_letter_kept_rest_lowered", "/opt/tools/ClauseMILL", "Clausemill"},
        {"cut_at_first_period", "/opt/Clause.Mill.bin", "Clause"},
        {"lower_first_letter_stays", "/x/mYTOOL.EXE", "mytool"},
        {"digits_and_underscore_kept", "/x/UI_Tests2", "Ui_tests2"},
        {"non_ascii_letters_lowered", "/x/\xc3\x84RGER\xc3\x9c", "\xc3\x84rger\xc3\xbc"},
        {"name_only_no_folder", "Tool", "Tool"},
        {"leading_period_leaves_nothing", "/x/.hidden", ""},
        {"folder_periods_ignored", "/a.b/c.d/Run", "Run"},
    };
    for (const CaptionCase& row : cases) {
        EXPECT_EQ(ErrorBoxCaption(QString::fromUtf8(row.executablePath)),
                  QString::fromUtf8(row.caption))
            << row.name;
    }
}

struct TextCase {
    const char* name;
    std::string_view message;
    const char* text;
};

// The rule compares character codes with the period's 46, not kinds of punctuation: '!' (33) and
// '-' (45) add nothing, while '/' (47) and '?' (63) do, hence "Why?.".
TEST(ErrorBoxText, AppendsAPeriodWhenTheLastCharacterIsAboveThePeriod) {
    const TextCase cases[] = {
        {"empty_message_stays_empty", "", ""},
        {"letter_gets_period", "Text exceeds memo capacity", "Text exceeds memo capacity."},
        {"period_itself_no_second", "Done.", "Done."},
        {"slash_47_gets_period", "Cannot open file /tmp/", "Cannot open file /tmp/."},
        {"hyphen_45_none", "range -", "range -"},
        {"exclamation_33_none", "Stop!", "Stop!"},
        {"space_32_none", "trailing ", "trailing "},
        {"question_63_gets_period", "Why?", "Why?."},
        {"digit_gets_period", "line 3", "line 3."},
        {"no_break_space_gets_period", "a\xc2\xa0", "a\xc2\xa0."},
        {"accented_letter_gets_period", "caf\xc3\xa9", "caf\xc3\xa9."},
        {"astral_character_gets_period", "smile \xf0\x9f\x98\x80", "smile \xf0\x9f\x98\x80."},
        {"only_last_character_counts", "a.b", "a.b."},
    };
    for (const TextCase& row : cases) {
        // QString treats null and empty as equal, so the empty row accepts either.
        EXPECT_EQ(ErrorBoxText(row.message), QString::fromUtf8(row.text)) << row.name;
    }
}

TEST(ShowErrorBox, ShowsAModalCriticalBoxWithOkUntilItIsClosed) {
    // Must exist before the call below, which blocks until something closes the box.
    uitest::DialogWatch watch;
    ShowErrorBox(nullptr, "Cannot open file /tmp/<b>x</b>");

    // It returns only after the box was closed, so the watch has seen it by now.
    ASSERT_EQ(watch.boxes.size(), 1u);
    const uitest::SeenBox& box = watch.boxes.front();
    EXPECT_EQ(box.title, ErrorBoxCaption(QCoreApplication::applicationFilePath()));
    // The line above takes both sides from ErrorBoxCaption; this literal fixes the actual value,
    // so renaming the test executable fails here.
    EXPECT_EQ(box.title, QStringLiteral("ui_tests"));
    // The added period follows from the final '>', code 62.
    EXPECT_EQ(box.text, QStringLiteral("Cannot open file /tmp/<b>x</b>."));
    EXPECT_EQ(box.textFormat, Qt::PlainText);  // shown as written, never as markup
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_TRUE(box.modal);
}

}  // namespace
}  // namespace clausemill
