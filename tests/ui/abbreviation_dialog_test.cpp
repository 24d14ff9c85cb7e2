// Report > Abbreviation list: the list in use shown sorted with its source and size, searched,
// edited and saved; OK makes the next parse use it, Cancel changes nothing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "frame_fixture.h"
#include "parsing/abbreviation_list.h"
#include "ui/abbreviation_dialog.h"
#include "ui/main_frame.h"
#include "ui/main_window.h"
#include "ui/memo_text.h"
#include "ui/report_view.h"

namespace clausemill {
namespace {

using uitest::FrameTest;

std::vector<std::string> entries(const AbbreviationList& list) {
    std::vector<std::string> all;
    for (std::int32_t i = 0; i < list.Count(); ++i) all.push_back(list[i]);
    return all;
}

QStringList qentries(const AbbreviationList& list) {
    QStringList all;
    for (std::int32_t i = 0; i < list.Count(); ++i) all << QString::fromStdString(list[i]);
    return all;
}

class AbbreviationDialogTest : public FrameTest {
protected:
    AbbreviationDialog& open() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the last one
        frame.action(QStringLiteral("abbreviationList"))->trigger();
        AbbreviationDialog* dialog = frame.findChild<AbbreviationDialog*>();
        EXPECT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        return *dialog;
    }

    void select(AbbreviationDialog& dialog, const QString& entry) {
        const int row = static_cast<int>(dialog.shownEntries().indexOf(entry));
        ASSERT_GE(row, 0) << entry.toStdString();
        QListView* list = dialog.listView();
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::Select);
    }

    MainFrame frame;
};

TEST_F(AbbreviationDialogTest, ShowsTheListInUseSortedWithItsSourceAndSize) {
    frame.show();
    AbbreviationDialog& dialog = open();
    EXPECT_EQ(dialog.shownEntries(), qentries(BuiltInAbbreviations()));
    EXPECT_EQ(dialog.sourceLabel()->text(), QStringLiteral("In use: the built-in list; 27 entries."));
    dialog.reject();

    const QString file = write("mine.txt", "Zed.\nabc.\nMr.\n");
    frame.Form1->setPathPrompt([&](const QString&) { return std::optional<QString>(file); });
    frame.Form1->AbbrevbtnClick();
    AbbreviationDialog& again = open();
    EXPECT_EQ(again.shownEntries(),
              (QStringList{QStringLiteral("abc."), QStringLiteral("Mr."), QStringLiteral("Zed.")}));
    EXPECT_EQ(again.sourceLabel()->text(), QStringLiteral("In use: %1; 3 entries.").arg(file));
}

TEST_F(AbbreviationDialogTest, SearchShowsTheEntriesHoldingTheTextCaseIgnored) {
    frame.show();
    AbbreviationDialog& dialog = open();
    QTest::keyClicks(dialog.filterEdit(), QStringLiteral("m"));
    EXPECT_EQ(dialog.shownEntries(),
              (QStringList{QStringLiteral("M.D."), QStringLiteral("Mr."), QStringLiteral("Mrs."),
                           QStringLiteral("mt.")}));
    QTest::keyClicks(dialog.filterEdit(), QStringLiteral("rs"));
    EXPECT_EQ(dialog.shownEntries(), QStringList{QStringLiteral("Mrs.")});
    dialog.filterEdit()->clear();
    EXPECT_EQ(dialog.shownEntries().size(), 27);
}

// Added and removed entries, saved, load back as the same list; OK makes the next parse use
// it, and the report is out of date until then.
TEST_F(AbbreviationDialogTest, EditedListSavesLoadsBackAndIsUsedAfterOk) {
    frame.show();
    AbbreviationDialog& dialog = open();
    QTest::keyClicks(dialog.entryEdit(), QStringLiteral("Prof."));
    QTest::keyClick(dialog.entryEdit(), Qt::Key_Return);
    QTest::keyClicks(dialog.entryEdit(), QStringLiteral("etc."));
    dialog.addButton()->click();
    EXPECT_TRUE(dialog.isVisible()) << "Return added the entry, it did not close the dialog";
    select(dialog, QStringLiteral("Mr."));
    select(dialog, QStringLiteral("vs."));
    dialog.removeButton()->click();
    const QStringList shown = dialog.shownEntries();
    EXPECT_TRUE(shown.contains(QStringLiteral("Prof.")));
    EXPECT_EQ(shown.count(QStringLiteral("etc.")), 2);
    EXPECT_FALSE(shown.contains(QStringLiteral("Mr.")));
    EXPECT_FALSE(shown.contains(QStringLiteral("vs.")));
    EXPECT_EQ(dialog.sourceLabel()->text(),
              QStringLiteral("Edited from the built-in list; 27 entries."));

    const QString saved = path("saved.txt");
    dialog.setSavePrompt([&](const QString&) { return std::optional<QString>(saved); });
    dialog.saveButton()->click();
    AbbreviationList loaded;
    loaded.LoadFromFile(saved.toStdString());
    EXPECT_EQ(entries(loaded), dialog.lines()) << "the lines in their order";
    loaded.Sort();
    EXPECT_EQ(qentries(loaded), shown) << "so the sorted list is the same";

    frame.Form1->ParseBtnClick();
    EXPECT_EQ(frame.staleStatus(), QString());
    dialog.accept();
    EXPECT_EQ(qentries(frame.Form1->abbreviations()), shown);
    EXPECT_EQ(frame.staleStatus(), QStringLiteral("Report out of date"));

    SetMemoText(*frame.Form1->Memo1, "Ask Prof. Smith, or Mr. Jones.");
    frame.Form1->ParseBtnClick();
    const std::string_view report = frame.Form1->OutText->pane().Text();
    EXPECT_NE(report.find("               Prof.  \r\n"), std::string_view::npos);
    EXPECT_NE(report.find("               Mr  . \r\n"), std::string_view::npos);

    // A file saved from the dialog loads as a list file does.
    frame.Form1->setPathPrompt([&](const QString&) { return std::optional<QString>(saved); });
    frame.Form1->AbbrevbtnClick();
    EXPECT_EQ(qentries(frame.Form1->abbreviations()), shown);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(AbbreviationDialogTest, CancelKeepsTheListInUse) {
    frame.show();
    AbbreviationDialog& dialog = open();
    QTest::keyClicks(dialog.entryEdit(), QStringLiteral("Prof."));
    dialog.addButton()->click();
    dialog.reject();
    EXPECT_EQ(entries(frame.Form1->abbreviations()), entries(BuiltInAbbreviations()));
    EXPECT_EQ(frame.Form1->abbreviationsInUse().Source(), AbbreviationsInUse::Origin::BuiltIn);
}

TEST_F(AbbreviationDialogTest, SavingWhereNoFileCanBeWrittenShowsTheReason) {
    frame.show();
    AbbreviationDialog& dialog = open();
    const QString nowhere = path("no such folder/list.txt");
    dialog.setSavePrompt([&](const QString&) { return std::optional<QString>(nowhere); });
    dialog.saveButton()->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QStringLiteral("Cannot write file ") + nowhere + ": "))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_FALSE(std::filesystem::exists(nowhere.toStdString()));
}

}  // namespace
}  // namespace clausemill
