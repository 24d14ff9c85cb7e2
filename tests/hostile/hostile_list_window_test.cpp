// Abbreviation lists made to hurt the window: orders that drove the sort as deep as the list,
// a list that made the resolver visit every entry for every word, entries that differ only in
// case, a file of 64 GiB, a list over the size limit, and a list too big for the memory left.
// Each loads or is refused with its message, leaves the input text and the report as they
// were (the list too, when refused), and the window then works with the list it holds.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCursor>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "allocation_watch.h"
#include "report/memory_report_pane.h"
#include "report/parse_run.h"
#include "tests/parsing/crafted_lists.h"
#include "ui/main_window.h"
#include "ui/report_view.h"
#include "window_fixture.h"

namespace clausemill {
namespace {

using namespace hostile;

// The size of this process's main stack as mapped now.
std::size_t mappedStackBytes() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("[stack]") == std::string::npos) continue;
        const std::size_t dash = line.find('-');
        const std::uintmax_t start = std::stoull(line.substr(0, dash), nullptr, 16);
        const std::uintmax_t end = std::stoull(line.substr(dash + 1), nullptr, 16);
        return static_cast<std::size_t>(end - start);
    }
    return 0;
}

// While it lives, the main stack may grow by only margin bytes beyond what it holds now: it
// grows on demand up to the limit, so a recursion as deep as a list of thousands ends the
// program instead of taking the stack it finds.
class StackLimit {
public:
    explicit StackLimit(std::size_t margin) {
        EXPECT_EQ(::getrlimit(RLIMIT_STACK, &saved_), 0);
        rlimit lowered = saved_;
        lowered.rlim_cur = mappedStackBytes() + margin;
        if (saved_.rlim_cur == RLIM_INFINITY || lowered.rlim_cur < saved_.rlim_cur) {
            EXPECT_EQ(::setrlimit(RLIMIT_STACK, &lowered), 0);
        }
    }
    ~StackLimit() { ::setrlimit(RLIMIT_STACK, &saved_); }
    StackLimit(const StackLimit&) = delete;
    StackLimit& operator=(const StackLimit&) = delete;

private:
    rlimit saved_{};
};

AbbreviationList sortedList(const std::vector<std::string>& entries) {
    AbbreviationList list;
    for (const std::string& entry : entries) list.Append(entry);
    list.Sort();
    return list;
}

class HostileListWindowTest : public HostileWindowTest {
protected:
    // Parses text and expects the report that a parse with the given list makes.
    void expectReportWith(TForm1& form, const std::string& text,
                          const AbbreviationList& reference, const char* name) {
        form.Memo1->setPlainText(QString::fromStdString(text));
        form.ParseBtnClick();
        EXPECT_TRUE(dialogs.boxes.empty()) << name;
        MemoryReportPane expected;
        RunParse(stateOf(form).memo, reference, expected);
        EXPECT_TRUE(form.OutText->pane().Text() == expected.Text()) << name;
    }

    // Loads the list and expects it in place, the input text and the report as they were.
    void loadAndExpect(TForm1& form, const fs::path& file, const std::vector<std::string>& list,
                       const char* name) {
        WindowState expected = stateOf(form);
        expected.list = list;
        loadList(form, file);
        EXPECT_TRUE(dialogs.boxes.empty()) << name;
        EXPECT_TRUE(stateOf(form) == expected) << name;
    }
};

// Orders that drove the old sort as deep as the list (the killer order), or half as deep (an
// organ pipe), sort on a stack that such a recursion would overrun; 100,000 equal lines sort
// too. The list is in order and is searched.
TEST_F(HostileListWindowTest, CraftedOrdersSortWithinASmallStack) {
    struct Row {
        const char* name;
        std::vector<std::string> entries;
        std::string text;
    };
    const Row rows[] = {
        {"killer_order", crafted::killerOrder(2000), "See k0000005. and k0001999. here."},
        {"organ_pipe", crafted::organPipeOrder(3000), "See k0000005. and k0001499. here."},
        {"identical_lines", std::vector<std::string>(100'000, "Mr."), "See Mr. Plum."},
    };
    for (const Row& row : rows) {
        TForm1 form;
        prepare(form);
        const fs::path file = write(std::string(row.name) + ".txt", crafted::linesOf(row.entries));
        std::vector<std::string> sorted = row.entries;
        std::sort(sorted.begin(), sorted.end());  // the names differ in digits only
        {
            const StackLimit stack(32 * 1024);
            loadAndExpect(form, file, sorted, row.name);
        }
        expectReportWith(form, row.text, sortedList({"k0000005.", "k0001999.", "k0001499.", "Mr."}),
                         row.name);
    }
}

// 100,000 entries beginning with 'e', and 10,000 words 'e' followed by a period: each word
// once made the resolver visit every entry, for 10 s with the window frozen.
TEST_F(HostileListWindowTest, ListOfEntriesSharingTheFirstLetterResolvesEveryWord) {
    TForm1 form;
    prepare(form);
    std::vector<std::string> entries;
    for (int k = 0; k < 100'000; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "e%06d.", k);
        entries.emplace_back(name);
    }
    loadAndExpect(form, write("e-list.txt", crafted::linesOf(entries)), entries, "e_list");
    std::string text;
    for (int k = 0; k < 10'000; ++k) text += "e. ";
    text += "e000007. E000007. e099999. end";
    expectReportWith(form, text, sortedList({"e000007.", "e099999."}), "e_words");
}

// Entries equal but for case all match, whatever their order in the file.
TEST_F(HostileListWindowTest, EntriesEqualButForCaseAllMatch) {
    const std::string text = "At 5 a.m. on A.D. 5. Etc. and etc. P.S. end.";
    const std::string expected =
        "Paragraph number 1\r\n     Sentence number 1\r\n"
        "               At  \r\n               5  \r\n               a.m.  \r\n"
        "               on  \r\n               A.D.  \r\n               5  . \r\n"
        "     Sentence number 2\r\n"
        "               Etc.  \r\n               and  \r\n               etc.  \r\n"
        "               P.S.  \r\n               end  .\r\n     Sentence number 3\r\n";
    const std::vector<std::string> orders[] = {
        {"A.D.", "a.m.", "Etc.", "etc.", "p.m.", "P.S."},
        {"a.m.", "A.D.", "etc.", "Etc.", "P.S.", "p.m."},
    };
    for (const std::vector<std::string>& order : orders) {
        TForm1 form;
        prepare(form);
        loadList(form, write("case.txt", crafted::linesOf(order)));
        ASSERT_TRUE(dialogs.boxes.empty());
        form.Memo1->setPlainText(QString::fromStdString(text));
        form.ParseBtnClick();
        EXPECT_EQ(form.OutText->pane().Text(), expected) << "list beginning " << order.front();
    }
}

// A 64 GiB file whose text ends after two lines (the rest is zeros, and costs no disk) loads
// those lines at once; a list over the size limit is refused and the old list stays.
TEST_F(HostileListWindowTest, HugeFilesLoadTheirTextOrAreRefused) {
    TForm1 form;
    prepare(form);
    const fs::path sparse = write("sparse.txt", "Cd.\nEf.\n");
    std::error_code error;
    fs::resize_file(sparse, std::uintmax_t{64} << 30, error);
    if (error) GTEST_SKIP() << "no sparse files here";
    loadAndExpect(form, sparse, {"Cd.", "Ef."}, "sparse");

    const WindowState before = stateOf(form);
    const fs::path over = writeLines(path("over.txt"), AbbreviationFileLimit + 1);
    loadList(form, over);
    EXPECT_EQ(takeBox(), QStringLiteral("Cannot open file ") + qpath(over) + u'.');
    EXPECT_TRUE(stateOf(form) == before);
    expectReportWith(form, "See Cd. and Ef. here.", sortedList({"Cd.", "Ef."}), "after refusal");
}

// With no memory for a large block, each command says so in words and keeps what it had:
// the list, the input text, and the report as far as it got.
TEST_F(HostileListWindowTest, RunningOutOfMemoryIsToldInWords) {
    TForm1 form;
    prepare(form);
    std::string oneByteLines;
    while (oneByteLines.size() < AbbreviationFileLimit - 2) oneByteLines += "a\n";
    const fs::path list = write("many-lines.txt", oneByteLines);
    const fs::path text = writeLines(path("big-text.txt"), std::uintmax_t{10} << 20);
    std::string manyWords;
    while (manyWords.size() < 2'500'000) manyWords += "one two three four.\n";
    form.Memo1->setPlainText(QString::fromStdString(manyWords));
    WindowState expected = stateOf(form);
    {
        const AllocationLimit limit(std::size_t{8} << 20);
        loadList(form, list);
        EXPECT_EQ(takeBox(), QStringLiteral("Not enough memory to load the abbreviation list."));
        loadText(form, text);
        EXPECT_EQ(takeBox(), QStringLiteral("Not enough memory to load the text file."));
        EXPECT_TRUE(stateOf(form) == expected);

        // A report of about 12 MB from 2.5 MB of text.
        form.ParseBtnClick();
        EXPECT_EQ(takeBox(), QStringLiteral("Not enough memory to parse the text."));
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    expectParseWorks(form, "with memory again");
}

// The wait cursor is up while a list loads and sorts, at start-up and from the button, and
// gone afterwards. It is looked at whenever the load asks for a large block of memory.
TEST_F(HostileListWindowTest, BusyCursorWhileAListLoadsAndSorts) {
    static std::vector<int> shapes;
    shapes.clear();
    shapes.reserve(1000);  // the watcher may not allocate
    auto record = [] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        if (shapes.size() < shapes.capacity()) shapes.push_back(cursor ? cursor->shape() : -1);
    };
    std::vector<std::string> descending;
    for (int k = 40'000; k-- > 0;) descending.push_back(crafted::numbered(k));
    const std::string lines = crafted::linesOf(descending);
    const fs::path file = write("list.txt", lines);

    // At start-up, from Abbrev1.txt in the working directory.
    const fs::path workingDirectory = fs::current_path();
    fs::create_directory(path("start"));
    fs::current_path(path("start"));
    std::ofstream("Abbrev1.txt", std::ios::binary) << lines;
    std::optional<TForm1> form;
    {
        const LargeAllocationWatch watch(std::size_t{256} << 10, record);
        form.emplace();
    }
    fs::current_path(workingDirectory);
    ASSERT_EQ(form->abbreviations().Count(), 40'000);
    const std::size_t atStartUp = shapes.size();
    EXPECT_GT(atStartUp, 0u);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    form->setPathPrompt([&file](const QString&) { return qpath(file); });
    {
        const LargeAllocationWatch watch(std::size_t{256} << 10, record);
        form->Abbrevbtn->click();
    }
    EXPECT_GT(shapes.size(), atStartUp);
    EXPECT_EQ(shapes, std::vector<int>(shapes.size(), Qt::WaitCursor));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(dialogs.boxes.empty());
}

}  // namespace
}  // namespace clausemill
