#include <gtest/gtest.h>

#include <QApplication>

#include "app/tform1.h"
#include "app/tform2.h"
#include "platform/prompter.h"
#include "platform/timage.h"
#include "support/fixtures.h"

// A window built by a test that makes its own QApplication and nothing else, as tests outside this
// suite do: the window must not depend on the program's main having run first. The headers are
// named by the paths such tests use.

namespace {

TEST(BareApplication, TheWindowDrawsItsLogoAndReportsUnderTheApplicationTitle)
{
    ScriptedPrompter prompter;
    const ScopedPrompter installed(prompter);
    {
        TForm1 form;
        EXPECT_EQ(logoMismatch(form.Image2->bitmap()), "");

        // A failing handler: marking an empty row of the work table.
        form.gril->selectCell(0, 2);
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.boxes[0].caption, QStringLiteral("Orvaline B-V"));
    }
    TForm2 help;
    EXPECT_EQ(help.windowTitle(), QStringLiteral("Les étapes du traitement"));
}

} // namespace

// Its own main: a bare QApplication, without the suite's start-up.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
