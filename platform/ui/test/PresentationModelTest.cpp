// The presentation model: the view tree, presenting and dismissing, the key window.
#include <gtest/gtest.h>

#include <ui/View.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

using lang::Ptr;
using platform::PresentationRecord;
using platform::Rect;
using platform::View;
using platform::ViewController;
using platform::Window;

// Follows one child from parent to parent and checks both sides of the link each time: the child's
// back pointer and the parents' lists.
TEST(View, SubviewsMoveBetweenParentsAndCyclesAreRefused) {
    Ptr<View> a(new View(Rect{0, 0, 100, 100}));
    Ptr<View> b(new View());
    Ptr<View> child(new View(Rect{1, 2, 3, 4}));
    a->addSubview(child);
    EXPECT_EQ(a.get(), child->parent());
    // The child is not removed from a first; addSubview does that itself, which is why a ends up
    // empty.
    b->addSubview(child);
    EXPECT_EQ(b.get(), child->parent());
    EXPECT_TRUE(a->children().empty());
    ASSERT_EQ(1u, b->children().size());

    child->addSubview(b);  // b is child's parent: no cycle
    EXPECT_EQ(nullptr, b->parent());
    // The walk up the parents in addSubview starts at the receiving view, so a view added to
    // itself is caught at the first step and the child list stays at one.
    b->addSubview(b);
    EXPECT_EQ(1u, b->children().size());

    child->removeFromSuperview();
    EXPECT_EQ(nullptr, child->parent());
    EXPECT_TRUE(b->children().empty());
    // Moving and removing touch only the links; the frame is still the one given at construction.
    EXPECT_EQ((Rect{1, 2, 3, 4}), child->frame());
}

TEST(View, ChildOutlivingItsParentHasNoParent) {
    Ptr<View> child(new View());
    {
        // The block holds the only reference to the parent, so the parent dies at its end while
        // the outer reference keeps the child. The parent's destructor must then clear the child's
        // back pointer.
        Ptr<View> parent(new View());
        parent->addSubview(child);
    }
    EXPECT_EQ(nullptr, child->parent());
    child->setAlpha(0.5f);
    child->setHidden(true);
    EXPECT_EQ(0.5f, child->alpha());
    EXPECT_TRUE(child->isHidden());
}

TEST(ViewController, PresentAndDismissAreRecorded) {
    // The record is process-wide, so entries from earlier tests would upset the count below.
    platform::clearPresentationRecords();
    Ptr<ViewController> root(new ViewController("Root"));
    Ptr<ViewController> page(new ViewController("Page"));
    Ptr<ViewController> other(new ViewController("Other"));

    EXPECT_TRUE(root->presentViewController(page, true));
    EXPECT_EQ(page.get(), root->presentedViewController());
    EXPECT_EQ(root.get(), page->presentingViewController());
    // Refused: a second one over root, one presented already, null, itself.
    EXPECT_FALSE(root->presentViewController(other, true));
    EXPECT_FALSE(other->presentViewController(page, true));
    EXPECT_FALSE(other->presentViewController(nullptr, true));
    EXPECT_FALSE(other->presentViewController(other, true));

    EXPECT_TRUE(root->dismissViewController(false));
    // The first dismiss cleared the link, so there is nothing left to dismiss and the call returns
    // false.
    EXPECT_FALSE(root->dismissViewController(false));
    EXPECT_EQ(nullptr, page->presentingViewController());

    const auto& r = platform::presentationRecords();
    // Only what took effect is recorded: the four refused presents and the second dismiss add
    // nothing, which leaves one present and one dismiss.
    ASSERT_EQ(2u, r.size());
    EXPECT_EQ(PresentationRecord::PRESENT, r[0].action);
    EXPECT_EQ("Root", r[0].presenter);
    EXPECT_EQ("Page", r[0].presented);
    EXPECT_TRUE(r[0].animated);
    EXPECT_EQ(PresentationRecord::DISMISS, r[1].action);
    EXPECT_EQ("Page", r[1].presented);
    EXPECT_FALSE(r[1].animated);
    platform::clearPresentationRecords();
    EXPECT_TRUE(platform::presentationRecords().empty());
}

TEST(Window, KeyWindowCarriesTheRootControllerUntilItDies) {
    // Holds only while no other window is key, so a test that makes one key must let it die before
    // it ends.
    EXPECT_EQ(nullptr, Window::keyRootViewController());
    Ptr<ViewController> root(new ViewController("Root"));
    {
        Ptr<Window> window(new Window(Rect{0, 0, 320, 568}));
        window->setRootViewController(root);
        // Setting a root controller does not make the window key; that takes makeKeyAndVisible.
        EXPECT_EQ(nullptr, Window::keyWindow());
        window->makeKeyAndVisible();
        EXPECT_TRUE(window->isKeyWindow());
        EXPECT_EQ(root.get(), Window::keyRootViewController());
        // The root's view fills the window.
        EXPECT_EQ(window.get(), root->view()->parent());
        EXPECT_EQ((Rect{0, 0, 320, 568}), root->view()->frame());

        Ptr<ViewController> next(new ViewController("Next"));
        window->setRootViewController(next);
        // The first controller lives on through the outer reference, so its view can be seen to
        // have left the window; the view of the new one is then the only child.
        EXPECT_EQ(nullptr, root->view()->parent());
        ASSERT_EQ(1u, window->children().size());
        EXPECT_EQ(next->view(), window->children()[0]);
    }
    // The window's only reference went with the block, and its destructor reset the key window.
    // The root lookup must then give null rather than reach into a dead window.
    EXPECT_EQ(nullptr, Window::keyWindow());
    EXPECT_EQ(nullptr, Window::keyRootViewController());
}
