/*
 * Checks how links are opened, how the help window behaves and how a run ends. Links and message
 * boxes go to a scripted prompter that records them and replays answers queued beforehand, so a
 * test queues its answer, triggers the action, then reads the record. The session cases add a
 * shown main window tied to a help window, and those that end the run turn the real event loop
 * under a time limit.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "support/fixtures.h"

namespace {

TEST(Link, PrefixesTheSchemeUnlessTheAddressHoldsItAnywhere)
{
    const struct {
        const char* address;
        const char* opened;
        const char* why;
    } cases[] = {
        {"HTTP://Orvaline.Example.org/Page", "HTTP://Orvaline.Example.org/Page",
         "the scheme in capitals, passed unchanged"},
        {"www.example.org/?next=hTtP://x", "www.example.org/?next=hTtP://x", "found at any position"},
        {"ftp://example.org", "http://ftp://example.org", "another scheme gets the prefix too"},
        {"https://example.org", "http://https://example.org", "https is another scheme"},
        {"Orvaline.EXAMPLE.org", "http://Orvaline.EXAMPLE.org", "the address keeps its own case"},
        {"", "http://", "nothing at all"},
    };
    ScriptedPrompter scripted;
    const ScopedPrompter installed(scripted);
    for (const auto& c : cases) {
        // Emptied for each row, so the size of 1 checked below counts this call alone.
        scripted.urls.clear();
        EXPECT_TRUE(ouvrirlien(QString::fromLatin1(c.address))) << c.why;
        ASSERT_EQ(scripted.urls.size(), 1u) << c.why;
        EXPECT_EQ(scripted.urls[0], QString::fromLatin1(c.opened)) << c.why;
    }

    // Only A to Z are lowered: a dotted capital I is not an i.
    scripted.urls.clear();
    ouvrirlien(QStringLiteral("H\u0130TP://example.org"));
    EXPECT_EQ(scripted.urls.back(), QStringLiteral("http://H\u0130TP://example.org"));

    // At most 255 characters go to the browser.
    scripted.urls.clear();
    ouvrirlien(QStringLiteral("example.org/") + QString(400, QLatin1Char('a')));
    EXPECT_EQ(scripted.urls.back(), (QStringLiteral("http://example.org/") + QString(400, QLatin1Char('a'))).left(255));

    // From here the prompter reports that the page could not be opened; the caller gets false and
    // no message box appears.
    scripted.urlResult = false;
    EXPECT_FALSE(ouvrirlien(QStringLiteral("example.org")));
    EXPECT_TRUE(scripted.boxes.empty());
}

using Help = WindowTest;

TEST_F(Help, TheLogoOpensTheMakersPageAndShowsNothingWhenItCannot)
{
    QTest::mouseClick(form->Image2, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_EQ(prompter.urls.size(), 1u);
    EXPECT_EQ(prompter.urls[0], QStringLiteral("http://orvaline.example.org"));

    prompter.urlResult = false;
    QTest::mouseClick(form->Image2, Qt::LeftButton, {}, QPoint(20, 20));
    // The failed attempt is recorded too, hence 2 and not 1.
    EXPECT_EQ(prompter.urls.size(), 2u);
    EXPECT_TRUE(prompter.boxes.empty());
}

// The two windows as the program makes them, shown, for the help and quit cases.
class Session : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The link has to be in place before N1 is triggered, since the tests look for this very
        // object to be shown.
        form->Form2 = &help;
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // Runs the message loop until the run ends; false if it had not ended after a while.
    bool runEnds(std::function<void()> action)
    {
        // Queued rather than called, because the action must run inside exec(): a request to quit
        // made before the loop starts would have no effect.
        QTimer::singleShot(0, form.get(), action);
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(5000);
        // The guard leaves the loop with 99 after five seconds, so a run that hangs gives false
        // here instead of blocking the tests.
        return QApplication::exec() == 0;
    }

    TForm2 help;
};

TEST_F(Session, ADoubleClickIsOneClick)
{
    // Through the window system, as a user's double click comes.
    auto doubleClick = [this](QWidget* w) {
        // The events go to the top-level window, so the centre of the child widget is expressed in
        // the form's coordinates.
        const QPoint at = w->mapTo(form.get(), w->rect().center());
        QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(form->windowHandle(), Qt::LeftButton, {}, at);
    };
    doubleClick(form->Image2);
    EXPECT_EQ(prompter.urls.size(), 1u) << "the page opens once";

    doubleClick(form->comlegende);
    // Two clicks would have put the toggle down and up again, leaving it unchecked.
    EXPECT_TRUE(form->comlegende->isChecked()) << "the toggle went down once";

    int transfers = 0;
    QObject::connect(form->comfinv, &QAbstractButton::clicked, [&] { ++transfers; });
    doubleClick(form->comfinv);
    EXPECT_EQ(transfers, 1);
}

TEST_F(Session, TheHelpEntryShowsOneWindowInFront)
{
    EXPECT_FALSE(help.isVisible());
    form->N1->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    // The main window in front again; the second choice brings the help window back over it.
    form->activateWindow();
    // Without this wait the help window might still be the active one, and the last check would
    // pass without anything having been raised.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->N1->trigger();
    EXPECT_TRUE(help.isVisible());
    int helpWindows = 0;
    // Counts the visible TForm2 windows of the whole application, so a second instance made by the
    // second choice would show as 2.
    for (QWidget* w : QApplication::topLevelWidgets())
        helpWindows += qobject_cast<TForm2*>(w) && w->isVisible();
    EXPECT_EQ(helpWindows, 1);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&help)) << "brought to the front";
    EXPECT_TRUE(form->isVisible()) << "modeless: the main window stays";
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(Session, ClosingTheHelpWindowHidesItAndItComesBackInPlace)
{
    form->N1->trigger();
    help.setGeometry(200, 150, 500, 300);
    // Read back from the window instead of comparing with the numbers set, so that the test asks
    // just for the same place before and after.
    const QRect where = help.geometry();
    help.close();
    EXPECT_FALSE(help.isVisible());
    form->N1->trigger();
    EXPECT_TRUE(help.isVisible());
    EXPECT_EQ(help.geometry(), where);
}

TEST_F(Session, CancelInTheQuitBoxLeavesBothWindows)
{
    form->N1->trigger();
    // Queued before the trigger, because the box is answered while trigger() is still running.
    prompter.answers.push_back(IDCANCEL);
    form->Quitter1->trigger();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, QStringLiteral("Vraiment? Déjà fini?..."));
    EXPECT_EQ(prompter.boxes[0].caption, QStringLiteral("Fin de session"));
    EXPECT_EQ(prompter.boxes[0].flags, 33);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(help.isVisible());
}

TEST_F(Session, TheRealQuestionBoxSpeaksFrench)
{
    Prompter realDialogs;
    QStringList buttons;
    // Set up before the box opens: trigger() does not return until the box closes, so this
    // callback must fire in the box's own event loop, and its click on Cancel is what lets
    // trigger() return.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            box->button(QMessageBox::Cancel)->click();
        }
    });
    {
        const ScopedPrompter installed(realDialogs);
        form->Quitter1->trigger();
    }
    // The order of the buttons depends on the platform's style, so the labels are compared sorted.
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({QStringLiteral("Annuler"), QStringLiteral("OK")}));
    EXPECT_TRUE(form->isVisible()) << "Cancel: the run goes on";
}

TEST_F(Session, OkInTheQuitBoxEndsTheRun)
{
    for (bool helpShown : {true, false}) {
        SCOPED_TRACE(helpShown ? "help window shown" : "help window hidden");
        prompter.boxes.clear();
        // The first round ends with the main window hidden, so the second one has to show it
        // again.
        form->show();
        if (helpShown)
            form->N1->trigger();
        prompter.answers.push_back(IDOK);
        EXPECT_TRUE(runEnds([this] { form->Quitter1->trigger(); }));
        EXPECT_EQ(prompter.boxes.size(), 1u);
        EXPECT_FALSE(help.isVisible());
        EXPECT_FALSE(form->isVisible());
    }
}

TEST_F(Session, TheFrameCloseEndsTheRunWithoutAQuestion)
{
    form->N1->trigger();
    // Closing the native window takes the path of the frame's close button and not that of the
    // Quitter1 entry. No answer is queued because no box is expected.
    EXPECT_TRUE(runEnds([this] { form->windowHandle()->close(); }));
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_FALSE(form->isVisible());
}

} // namespace
