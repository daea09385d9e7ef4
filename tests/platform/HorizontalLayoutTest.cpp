#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/ui/HorizontalLayout.h"

using namespace engine;

namespace {
// Does what it is given once, in its Update.
class Acts : public Component {
public:
    std::function<void()> act;

protected:
    void Update() override {
        if (auto once = std::move(act)) {
            act = nullptr;
            once();
        }
    }
};

// A row 200 wide with children "a", "b", "c" of widths 10, 20 and 30, and
// components that update before and after its layout.
struct Row {
    Engine engine;
    Acts* before = engine.CreateObject("before")->AddComponent<Acts>();
    Object* row = engine.CreateObject("row");
    Acts* after = nullptr;
    Row() {
        row->rect().sizeDelta = {200, 50};
        row->AddComponent<HorizontalLayout>()->spacing = 8;
        float width = 10;
        for (const char* name : {"a", "b", "c"}) {
            engine.CreateObject(name, row)->rect().sizeDelta = {width, 10};
            width += 10;
        }
        after = engine.CreateObject("after")->AddComponent<Acts>();
    }
    Object* Child(const char* name) { return row->Find(name); }
    // The shown children as "name@x", in the row's order.
    std::string Laid() {
        std::string out;
        for (const auto& child : row->children()) {
            if (!child->activeSelf() || child->IsDestroyed()) continue;
            if (!out.empty()) out += ' ';
            out += child->name() + "@" + std::to_string(static_cast<int>(child->rect().anchoredPosition.x));
        }
        return out;
    }
};

struct LayoutCase {
    const char* name;
    std::function<void(Row&)> change;
    const char* laid;
};
}  // namespace

// After any change to the children, the next frame lays the shown ones out
// from the left edge (-100) as if for the first time.
TEST(HorizontalLayout, FollowsChildrenAsTheyComeGoAndChange) {
    const LayoutCase cases[] = {
        {"nothing", [](Row&) {}, "a@-100 b@-82 c@-54"},
        {"one hidden", [](Row& r) { r.Child("b")->SetActive(false); }, "a@-100 c@-82"},
        {"hidden and shown again",
         [](Row& r) {
             r.Child("a")->SetActive(false);
             r.engine.Step(0.01);
             r.Child("a")->SetActive(true);
         },
         "a@-100 b@-82 c@-54"},
        {"one added", [](Row& r) { r.engine.CreateObject("d", r.row)->rect().sizeDelta = {5, 5}; },
         "a@-100 b@-82 c@-54 d@-16"},
        {"one moved first", [](Row& r) { r.Child("c")->SetAsFirstSibling(); }, "c@-100 a@-62 b@-44"},
        {"one moved last", [](Row& r) { r.Child("a")->SetAsLastSibling(); }, "b@-100 c@-72 a@-34"},
        {"one destroyed", [](Row& r) { r.engine.Destroy(r.Child("a")); }, "b@-100 c@-72"},
        {"one taken elsewhere", [](Row& r) { r.Child("b")->SetParent(nullptr); }, "a@-100 c@-82"},
        {"one brought in",
         [](Row& r) {
             Object* e = r.engine.CreateObject("e");
             e->rect().sizeDelta = {40, 5};
             e->SetParent(r.row);
         },
         "a@-100 b@-82 c@-54 e@-16"},
        {"one resized", [](Row& r) { r.Child("a")->rect().sizeDelta.x = 50; }, "a@-100 b@-42 c@-14"},
        {"one scaled", [](Row& r) { r.Child("b")->rect().localScale.x = 2; }, "a@-100 b@-82 c@-34"},
        {"one moved by hand", [](Row& r) { r.Child("b")->rect().anchoredPosition.x = 300; }, "a@-100 b@-82 c@-54"},
        {"the row widened", [](Row& r) { r.row->rect().sizeDelta.x = 400; }, "a@-200 b@-182 c@-154"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Row r;
        r.engine.Step(0.01);
        r.engine.Step(0.01);
        k.change(r);
        r.engine.Step(0.01);
        EXPECT_EQ(r.Laid(), k.laid);
    }
}

// A row that shows no child has nothing to lay out until one comes; it lays
// out one that comes before its turn in a frame in that frame, and one that
// comes after its turn in the next, as it would if it looked every frame.
TEST(HorizontalLayout, ARowThatShowsNoneLaysOutWhatComesInTheFrameItComes) {
    struct Case {
        const char* name;
        std::function<void(Row&)> change;
        const char* firstFrame;
        const char* secondFrame;
    };
    const Case cases[] = {
        {"shown between frames", [](Row& r) { r.Child("b")->SetActive(true); }, "b@-100", "b@-100"},
        {"shown before its turn", [](Row& r) { r.before->act = [&r] { r.Child("b")->SetActive(true); }; },
         "b@-100", "b@-100"},
        {"shown after its turn", [](Row& r) { r.after->act = [&r] { r.Child("b")->SetActive(true); }; }, "b@0",
         "b@-100"},
        {"added before its turn",
         [](Row& r) { r.before->act = [&r] { r.engine.CreateObject("d", r.row)->rect().sizeDelta = {5, 5}; }; },
         "d@-100", "d@-100"},
        {"brought in after its turn",
         [](Row& r) {
             r.after->act = [&r] {
                 Object* e = r.engine.CreateObject("e");
                 e->rect().sizeDelta = {40, 5};
                 e->SetParent(r.row);
             };
         },
         "e@0", "e@-100"},
        {"one hidden moved", [](Row& r) { r.Child("a")->SetAsLastSibling(); }, "", ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Row r;
        for (const char* name : {"a", "b", "c"}) r.Child(name)->SetActive(false);
        r.engine.Step(0.01);
        r.engine.Step(0.01);
        k.change(r);
        r.engine.Step(0.01);
        EXPECT_EQ(r.Laid(), k.firstFrame);
        r.engine.Step(0.01);
        EXPECT_EQ(r.Laid(), k.secondFrame);
    }
}
