// Form1 on the real Qt backend, under the offscreen platform: geometry,
// captions, focus order and the keyboard.
#include "RecordingSoundService.h"
#include "MemoryFileSystem.h"
#include "app/Form1.h"
#include "toolkit/qt/QtToolkit.h"

#include <QApplication>
#include <QFrame>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvorin {
namespace {

class Form1QtTest : public testing::Test {
protected:
    void SetUp() override
    {
        form_ = std::make_unique<Form1>(toolkit_, files_, sound_, "demo file.wav");
        form_->Show();
        window_ = FindWindow();
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    }
    void TearDown() override
    {
        form_.reset();
        QApplication::processEvents();
    }

    static QWidget* FindWindow()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "Form1" && w->isVisible())
                return w;
        return nullptr;
    }
    template <typename T>
    T* Control(const char* name)
    {
        return window_->findChild<T*>(QString::fromLatin1(name));
    }

    QtToolkit toolkit_;
    MemoryFileSystem files_;
    RecordingSoundService sound_;
    std::unique_ptr<Form1> form_;
    QWidget* window_ = nullptr;
};

TEST_F(Form1QtTest, WindowIsFixedAndCaptioned)
{
    EXPECT_EQ(window_->windowTitle(), "Kelvorin");
    EXPECT_EQ(window_->size(), QSize(442, 336)) << "6630 x 5040 twips at 15 twips a pixel";
    EXPECT_EQ(window_->minimumSize(), window_->maximumSize()) << "the user cannot resize it";
    const Qt::WindowFlags flags = window_->windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
}

TEST_F(Form1QtTest, ControlsSitWhereTheLayoutPutsThem)
{
    auto* list = Control<QListView>("List1");
    auto* button = Control<QPushButton>("Command1");
    auto* picture = Control<QFrame>("Picture1");
    ASSERT_TRUE(list && button && picture);
    EXPECT_EQ(list->geometry(), QRect(0, 0, 353, 232));
    EXPECT_EQ(button->geometry(), QRect(360, 8, 73, 33));
    EXPECT_EQ(picture->geometry(), QRect(0, 232, 441, 104));
    EXPECT_EQ(picture->contentsRect().size(), QSize(437, 100)) << "the sunken border takes two pixels a side";
    EXPECT_EQ(button->text(), QString::fromUtf8("再生！"));
    EXPECT_TRUE(button->isDefault());
}

TEST_F(Form1QtTest, ListShowsTheReportInOrder)
{
    const QAbstractItemModel* model = Control<QListView>("List1")->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0, 0).data().toString(), QString::fromUtf8("WAVEファイルが異常です"));
    EXPECT_EQ(model->index(1, 0).data().toString(), QString::fromUtf8("ファイルを開けません－ demo file.wav"));
}

TEST_F(Form1QtTest, FocusStartsOnTheListAndTabsThroughButtonAndPicture)
{
    EXPECT_EQ(QApplication::focusWidget(), Control<QListView>("List1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Control<QPushButton>("Command1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Control<QFrame>("Picture1"));
}

TEST_F(Form1QtTest, EnterAnywherePressesPlayOnce)
{
    QTest::keyClick(Control<QListView>("List1"), Qt::Key_Return);
    QTest::keyClick(Control<QListView>("List1"), Qt::Key_Enter);
    QTest::keyClick(Control<QPushButton>("Command1"), Qt::Key_Return);
    QTest::keyClick(Control<QFrame>("Picture1"), Qt::Key_Return);
    EXPECT_EQ(sound_.played, std::vector<std::string>(4, "demo file.wav"));
}

TEST_F(Form1QtTest, ClickPressesPlay)
{
    QTest::mouseClick(Control<QPushButton>("Command1"), Qt::LeftButton);
    EXPECT_EQ(sound_.played, std::vector<std::string>{"demo file.wav"});
}

}  // namespace
}  // namespace kelvorin

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
