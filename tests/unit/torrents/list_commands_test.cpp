// Commands on the selected downloads: queue moves (rows, the manager's list,
// selection, focus and the engine's queue), pause and resume choosing who
// qualifies, remove with its two questions, rate limits and comment without a
// selection.
#include "list_test_util.h"

#include "eventually.h"
#include "user/detail/shell_ui.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <deque>
#include <thread>

using namespace listtest;

namespace {

class ListCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_Options.SetDefaults();
        SetManagerList({});
    }
    void TearDown() override { SetManagerList({}); }

    // Rows named by the letters of `spec`, a '*' after a letter selecting it.
    std::vector<DL> Load(const std::string& spec)
    {
        std::vector<DL> all;
        for (char c : spec) {
            if (c == '*') {
                all.back()->m_bSelected = TRUE;
            } else if (c != ' ') {
                wchar_t name[2] = {static_cast<wchar_t>(c), 0};
                all.push_back(MakeDownload(name));
            }
        }
        SetManagerList(all);
        list.Rebuild();
        return all;
    }

    std::string Focused()
    {
        if (list.m_nFocus < 0 || list.m_nFocus >= static_cast<int>(list.m_Items.size()))
            return "focus " + std::to_string(list.m_nFocus);
        return WideToUtf8(list.m_Items[static_cast<size_t>(list.m_nFocus)]->m_strName);
    }

    CDownloadsWnd list;
};

TEST_F(ListCommandsTest, QueueMovesTable)
{
    struct Case {
        const char* rows;
        int how;  // 0 up, 1 top, 2 down, 3 bottom
        const char* order;
        const char* selected;
        const char* focus;
    };
    const Case cases[] = {
        {"A B* C D*", 0, "B D A C", "B D", "B"},
        {"A* B C* D", 2, "B D A C", "A C", "C"},
        {"A* B* C", 0, "B A C", "B", "B"},
        {"A* B C", 3, "B C A", "A", "A"},
        {"A B C*", 1, "C A B", "C", "C"},
        {"A B* C D* E", 1, "B D A C E", "B D", "B"},
        {"A B* C D* E", 3, "A C E B D", "B D", "D"},
        {"A B C*", 2, "A B C", "C", "focus -1"},  // the last row stays: nothing moves
        {"A B C", 0, "A B C", "", "focus -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rows) + " how " + std::to_string(c.how));
        Load(c.rows);
        list.m_nFocus = -1;
        list.OnQueueCommand(32885 + static_cast<UINT>(c.how));
        EXPECT_EQ(Names(list.m_Items), c.order);
        EXPECT_EQ(Names(ManagerList()), c.order);
        EXPECT_EQ(Selected(list.m_Items), c.selected);
        EXPECT_EQ(list.m_nSelected, static_cast<int>(std::string(c.selected).size() + 1) / 2);
        EXPECT_EQ(Focused(), c.focus);
    }
}

TEST_F(ListCommandsTest, QueueMovesWithHiddenDownloadsAndTheEngineQueue)
{
    // Hidden downloads (stopped, under the Download filter) keep their places
    // relative to the anchor in the manager's list.
    std::vector<DL> all = Load("A B C D");
    all[0]->m_bStopped = TRUE;
    list.OnFilterCommand(32841 + 1);
    ASSERT_EQ(Names(list.m_Items), "B C D");
    list.SetItemSelected(2, TRUE);  // D
    list.OnQueueCommand(32885 + 1);  // to the top of the managed list
    EXPECT_EQ(Names(list.m_Items), "D B C");
    EXPECT_EQ(Names(ManagerList()), "D A B C");

    // The engine's queue positions follow the moves.
    EngineTorrents engine;
    std::vector<DL> queued = Load("P Q R S");
    for (DL& d : queued)
        engine.Attach(d, lt::torrent_flags::paused | lt::torrent_flags::auto_managed);
    auto positions = [&] {
        std::string out;
        for (DL& d : queued)
            out += std::to_string(d->GetQueuePosition());
        return out;
    };
    ASSERT_EQ(positions(), "0123");
    list.SetItemSelected(3, TRUE);  // S
    list.OnQueueCommand(32885 + 1);
    EXPECT_EQ(Names(list.m_Items), "S P Q R");
    EXPECT_EQ(positions(), "1230");
    list.OnQueueCommand(32885 + 2);  // S down one
    EXPECT_EQ(Names(list.m_Items), "P S Q R");
    EXPECT_EQ(positions(), "0231");
}

// Two of four rows moved, or the rows sorted: the engine's queue holds the
// downloads in the order the list shows, not the order of one engine move per
// row (Move To Top of Q and S would give S Q P R), so with one slot the first row
// is the one the engine starts. A seed stays outside the queue.
TEST_F(ListCommandsTest, TheEngineQueueFollowsEveryMoveAndSort)
{
    struct Case {
        const char* rows;  // '*' selects the letter before it
        UINT command;      // a queue command, or a sort command
        const char* order;
    };
    const Case cases[] = {
        {"P Q* R S*", 32885 + 1, "Q S P R"},  // Move To Top
        {"P Q* R S*", 32885 + 0, "Q S P R"},  // Move Up: a block before the row above Q
        {"P* Q R* S", 32885 + 2, "Q S P R"},  // Move Down: a block after the row below R
        {"P Q* R* S", 32885 + 2, "P S Q R"},
        {"P* Q R* S", 32885 + 3, "Q S P R"},  // Move To Bottom
        {"P* Q* R S", 32885 + 3, "R S P Q"},
        {"Q S P R", 32793, "S R Q P"},        // File Name, the first sort descending
    };
    EngineTorrents engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rows) + " command " + std::to_string(c.command));
        std::vector<DL> all = Load(c.rows);
        for (DL& d : all)
            engine.Attach(d, lt::torrent_flags::paused | lt::torrent_flags::auto_managed);
        list.m_nSortDirection = 0;
        if (c.command >= 32885)
            list.OnQueueCommand(c.command);
        else
            list.OnSortCommand(c.command);
        ASSERT_EQ(Names(list.m_Items), c.order);
        ASSERT_EQ(Names(ManagerList()), c.order);
        // The downloads by engine position (torrents of earlier cases, still in
        // the session, end up behind them).
        std::vector<DL> byPosition = all;
        std::stable_sort(byPosition.begin(), byPosition.end(),
                         [](const DL& a, const DL& b) { return a->GetQueuePosition() < b->GetQueuePosition(); });
        EXPECT_EQ(Names(byPosition), c.order);
        EXPECT_EQ(byPosition.front()->GetQueuePosition(), 0);
    }

    // A seed has no queue position and keeps none; the others close up around it.
    std::vector<DL> all = Load("P Q R* S");
    for (DL& d : all)
        engine.Attach(d, lt::torrent_flags::paused | lt::torrent_flags::auto_managed);
    lt::torrent_handle seed = engine.AttachSeed(all[1]);
    qvx::test::Eventually([&] { return static_cast<int>(seed.queue_position()) == -1; });
    ASSERT_EQ(static_cast<int>(seed.queue_position()), -1);
    {
        // The worker's copy of its status tells the reordering which is a seed.
        std::lock_guard<std::recursive_mutex> lock(all[1]->m_Lock);
        all[1]->m_pEngine->m_Status = seed.status();
    }
    list.OnQueueCommand(32885 + 1);
    EXPECT_EQ(Names(list.m_Items), "R P Q S");
    EXPECT_EQ(all[2]->GetQueuePosition(), 0);
    EXPECT_EQ(all[0]->GetQueuePosition(), 1);
    EXPECT_EQ(all[1]->GetQueuePosition(), -1);
    EXPECT_EQ(all[3]->GetQueuePosition(), 2);
}

TEST_F(ListCommandsTest, PauseAndResumeOnlyWhoQualifies)
{
    EngineTorrents engine;
    std::vector<DL> all = Load("A* B* C");
    engine.Attach(all[0]);
    Cache(all[0]).state = lt::torrent_status::downloading;
    all[1]->m_bStopped = TRUE;
    list.Rebuild();
    list.PauseSelected();
    EXPECT_TRUE(all[0]->m_bPaused);
    EXPECT_FALSE(all[1]->m_bPaused);
    EXPECT_TRUE(all[1]->m_bStopped);
    EXPECT_EQ(Selected(list.m_Items), "A B");  // marks stay

    // Resume: the paused and the stopped one; C (running, selected) is left.
    list.SetItemSelected(2, TRUE);
    list.ResumeSelected();
    EXPECT_FALSE(all[0]->m_bPaused);
    EXPECT_FALSE(all[1]->m_bStopped);
    EXPECT_FALSE(all[2]->m_bPaused);

    // Stop: every selected download, in or out of the engine.
    list.StopSelected();
    for (DL& d : all)
        EXPECT_TRUE(d->m_bStopped);
    EXPECT_FALSE(all[0]->m_bInSession);

    // With nothing selected, nothing happens.
    list.SelectAll(FALSE);
    list.ResumeSelected();
    EXPECT_TRUE(all[0]->m_bStopped);
}

// Answers the message boxes in turn from a timer of the modal loop, and keeps
// their texts.
class BoxAnswers {
public:
    explicit BoxAnswers(std::vector<int> answers) : m_answers(answers.begin(), answers.end())
    {
        s_pCurrent = this;
        m_timer = SetTimer(nullptr, 0, 5, &BoxAnswers::Tick);
    }
    ~BoxAnswers()
    {
        KillTimer(nullptr, m_timer);
        s_pCurrent = nullptr;
    }
    std::vector<std::wstring> texts;
    size_t Left() const { return m_answers.size(); }
    // Runs while box number `index` (from 0) is open, before it is answered.
    std::function<void(size_t index)> whileOpen;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        HWND h = nullptr;
        pl::user::OpenMessageBox* box = pl::user::CurrentMessageBox(&h);
        if (!box || !s_pCurrent)
            return;
        BoxAnswers& self = *s_pCurrent;
        self.texts.push_back(box->View().text);
        if (self.whileOpen)
            self.whileOpen(self.texts.size() - 1);
        int answer = IDNO;
        if (!self.m_answers.empty()) {
            answer = self.m_answers.front();
            self.m_answers.pop_front();
        }
        box->Answer(answer);
    }

    static inline BoxAnswers* s_pCurrent = nullptr;
    std::deque<int> m_answers;
    UINT_PTR m_timer;
};

TEST_F(ListCommandsTest, RemoveAsksAboutFilesUntilTheFirstNo)
{
    // Four selected: A unfinished (Yes: its files go), B (No: kept, and no
    // more questions), C unfinished (kept without asking), D completed (never
    // asked). E is not selected.
    std::vector<DL> all = Load("A* B* C* D* E");
    all[3]->m_bCompleted = TRUE;
    {
        BoxAnswers answers({IDYES, IDYES, IDNO});
        list.RemoveSelected();
        ASSERT_EQ(answers.texts.size(), 3u);
        EXPECT_EQ(answers.texts[0], L"Do you want to delete the selected item(s)?");
        EXPECT_EQ(answers.texts[1], L"Do you want to delete the file(s) too?");
        EXPECT_EQ(answers.texts[2], L"Do you want to delete the file(s) too?");
    }
    EXPECT_FALSE(all[0]->m_bCompleted);  // its files are deleted
    EXPECT_TRUE(all[1]->m_bCompleted);
    EXPECT_TRUE(all[2]->m_bCompleted);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(all[static_cast<size_t>(i)]->m_bMarkedForDelete);
    EXPECT_EQ(Names(list.m_Items), "E");
    EXPECT_EQ(list.m_nSelected, 0);
    EXPECT_EQ(list.m_nFocus, -6);
    EXPECT_TRUE(qvx::test::Eventually([] { return !g_Downloads.m_bDeleteWorkerStarted; }))
        << "the delete worker the removal started has not ended";
}

// The command removes what was selected when it was chosen, whatever happens
// to the rows while its first question is open (the selection changed, the
// list rebuilt, as a tap or a filter tab would); and it waits for the delete
// worker on the manager's own refusal condition, which holds from the
// worker's start to its end, so the removal is not refused.
TEST_F(ListCommandsTest, RemoveActsOnTheSelectionWhenChosenAndWaitsUntilTheManagerTakesIt)
{
    std::vector<DL> all = Load("A* B C*");
    g_Downloads.m_bDeleteWorkerStarted = 1;  // a worker just started, not yet deleting
    std::atomic<bool> firstAnswered{false};
    std::thread worker([&] {
        // Ends when the first question has been answered, or (when it never
        // comes) after the bound, so that the test fails at its checks.
        qvx::test::Eventually([&] { return firstAnswered.load(); });
        g_Downloads.m_bDeleteWorkerStarted = 0;  // ... and done
    });
    bool askedWhileBusy = false;
    {
        BoxAnswers answers({IDYES, IDYES, IDYES});
        answers.whileOpen = [&](size_t index) {
            if (index == 0) {
                all[0]->m_bSelected = FALSE;
                all[1]->m_bSelected = TRUE;
                all[2]->m_bSelected = FALSE;
                list.m_nSelected = 1;
                list.Rebuild();
                firstAnswered = true;
            } else {
                askedWhileBusy |= g_Downloads.IsDeleteBusy() && !g_Downloads.m_bDeleting;
            }
        };
        list.RemoveSelected();
        EXPECT_EQ(answers.texts.size(), 3u);
    }
    worker.join();
    EXPECT_FALSE(askedWhileBusy);
    EXPECT_EQ(Names(ManagerList()), "B");
    EXPECT_TRUE(all[0]->m_bMarkedForDelete);
    EXPECT_FALSE(all[1]->m_bMarkedForDelete);
    EXPECT_TRUE(all[2]->m_bMarkedForDelete);
    EXPECT_TRUE(qvx::test::Eventually([] { return !g_Downloads.IsDeleteBusy(); }))
        << "the delete worker is still busy: started " << g_Downloads.m_bDeleteWorkerStarted << ", deleting "
        << g_Downloads.m_bDeleting;
}

TEST_F(ListCommandsTest, RemoveAnsweredNoOrWithoutSelection)
{
    std::vector<DL> all = Load("A* B");
    {
        BoxAnswers answers({IDNO});
        list.RemoveSelected();
        EXPECT_EQ(answers.texts.size(), 1u);
    }
    EXPECT_EQ(Names(ManagerList()), "A B");
    EXPECT_FALSE(all[0]->m_bCompleted);

    list.SelectAll(FALSE);
    {
        BoxAnswers answers({IDYES});
        list.RemoveSelected();
        EXPECT_EQ(answers.texts.size(), 1u);  // the first question is still asked
    }
    EXPECT_EQ(Names(ManagerList()), "A B");
}

TEST_F(ListCommandsTest, DetailTabsAndCommandsThatNeedOneSelection)
{
    Load("A B");
    list.OnDownloadsCommand(32812);  // Detail: the current tab
    EXPECT_EQ(list.m_bDetail, 1);
    list.m_bDetail = 0;
    list.ShowDetailTab(32820);  // Trackers, with nothing selected
    EXPECT_EQ(list.m_bDetail, 1);
    EXPECT_EQ(list.m_nDetailTab, 7);

    // No selection: no dialog, nothing changes.
    DL a = list.m_Items[0];
    list.SetRateLimit(1);
    list.EditComment();
    list.MoveStorage();
    EXPECT_EQ(a->m_nUploadLimit, -1);
}

}  // namespace

namespace {

// Texts of a menu's items, "-" for separators and "text>" for submenus.
std::string MenuTexts(CMenu& menu)
{
    std::string out;
    for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
        CString text;
        menu.GetMenuString(i, text, MF_BYPOSITION);
        // A popup's state carries its item count in the high byte.
        UINT state = menu.GetMenuState(i, MF_BYPOSITION);
        if (state & MF_POPUP)
            out += WideToUtf8(text) + ">";
        else if (state & MF_SEPARATOR)
            out += "-";
        else
            out += WideToUtf8(text);
        out += "|";
    }
    return out;
}

TEST_F(ListCommandsTest, SoftKeyMenuFollowsTheSelection)
{
    struct Case {
        const char* rows;
        bool stopped;  // the selected rows are stopped
        const char* menu;
    };
    const char* tail = "Views>|-|Filter>|-|Sort By>|-|Tools>|-|Exit|";
    const Case cases[] = {
        {"", false, ""},
        {"A B", false, "Select All|-|"},
        {"A B* C", false, "Stop|Pause|Remove|-|Details>|-|Deselect All|Invert Selection|Select All|-|"},
        {"A* B* C", true, "Stop|Pause|Resume|Remove|-|Deselect All|Invert Selection|Select All|-|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        std::vector<DL> all = Load(c.rows);
        for (DL& d : all)
            if (d->m_bSelected)
                d->m_bStopped = c.stopped;
        CMenu menu;
        menu.CreatePopupMenu();
        menu.AppendMenu(MF_STRING, 1, L"old item");
        list.OnInitMenuPopup(&menu, 401);  // not the soft-key popup: untouched
        EXPECT_EQ(MenuTexts(menu), "old item|");
        list.OnInitMenuPopup(&menu, 402);
        EXPECT_EQ(MenuTexts(menu), std::string(c.menu) + tail);
        // The detail submenu offers all eight tabs here.
        for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
            CString text;
            menu.GetMenuString(i, text, MF_BYPOSITION);
            if (text == L"Details") {
                EXPECT_EQ(menu.GetSubMenu(static_cast<int>(i))->GetMenuItemCount(), 8u);
            }
            if (text == L"Filter") {  // the current filter checked
                EXPECT_EQ(menu.GetSubMenu(static_cast<int>(i))->GetMenuState(32841, MF_BYCOMMAND) & MF_CHECKED,
                          static_cast<UINT>(MF_CHECKED));
            }
        }
    }
}

TEST_F(ListCommandsTest, KeysMoveTheFocusAroundTheScreen)
{
    Load("A B C");
    struct Step {
        UINT key;
        int focus;
    };
    // Down through the rows to the footer and back to the header; Left and
    // Right wrap, skipping the detail navigation without one selected row.
    const Step steps[] = {
        {VK_DOWN, 0},   {VK_DOWN, 1},  {VK_DOWN, 2},   {VK_DOWN, -13}, {VK_DOWN, -6}, {VK_LEFT, -1},
        {VK_RIGHT, -6}, {VK_UP, -13},  {VK_LEFT, -7},  {VK_LEFT, -8},  {VK_LEFT, -12}, {VK_RIGHT, -8},
        {VK_UP, 2},     {VK_UP, 1},
    };
    list.m_nFocus = -1;
    for (const Step& s : steps) {
        EXPECT_EQ(list.OnKeyDown(s.key), 1);
        EXPECT_EQ(list.m_nFocus, s.focus) << "key " << s.key;
    }
    // Enter toggles the focused row; Right opens the detail view.
    EXPECT_EQ(list.OnKeyDown(VK_RETURN), 1);
    EXPECT_EQ(Selected(list.m_Items), "B");
    EXPECT_EQ(list.OnKeyDown(VK_RIGHT), 1);
    EXPECT_EQ(list.m_bDetail, 1);
    EXPECT_EQ(list.OnKeyDown('A'), 0);
    // With one row selected, Left from Logs goes to the next-tab arrow.
    list.m_nFocus = -8;
    list.OnKeyDown(VK_LEFT);
    EXPECT_EQ(list.m_nFocus, -9);
    // A filter that leaves fewer rows: the row focus comes back into range.
    list.m_nFocus = 2;
    list.m_Items.resize(1);
    list.m_nSelected = 0;
    list.OnKeyDown(VK_RETURN);
    EXPECT_EQ(list.m_nFocus, 0);
}

TEST_F(ListCommandsTest, ATorrentThatLeftTheEngineIsHarmless)
{
    EngineTorrents engine;
    std::vector<DL> all = Load("A* B");
    lt::torrent_handle h = engine.Attach(all[0]);
    Cache(all[0]).state = lt::torrent_status::downloading;
    engine.Session().remove_torrent(h);
    // The handle goes invalid some time after, when the engine's thread gets
    // to it; every path copes meanwhile, and after.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int roundsAfter = 0;
    while (roundsAfter < 5 && std::chrono::steady_clock::now() < end) {
        const bool gone = !h.is_valid();
        for (int filter = 0; filter < 5; ++filter)
            list.OnFilterCommand(32841 + static_cast<UINT>(filter));
        list.OnFilterCommand(32841);
        list.SetItemSelected(0, TRUE);
        int size = 0;
        list.GetStatusIconId(all[0], &size);
        list.GetTimeLeftText(all[0]);
        list.IsAnySelectedQueued();
        list.PauseSelected();
        list.MoveSelectedInQueue(2);
        list.MoveSelectedInQueue(0);
        roundsAfter += gone;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(h.is_valid());
}

}  // namespace
