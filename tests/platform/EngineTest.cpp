#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "common/Probe.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

using namespace engine;
using testing_support::Probe;
using Journal = std::vector<std::string>;

namespace {
struct Lifecycle : ::testing::Test {
    testing_support::LogCapture log;
    Journal journal;  // outlives the engine, whose teardown still writes to it
    Engine engine;

    Probe* MakeProbe(const std::string& tag, Object* parent = nullptr) {
        auto* p = engine.CreateObject(tag, parent)->AddComponent<Probe>();
        p->journal = &journal;
        p->tag = tag;
        return p;
    }
};
}  // namespace

TEST_F(Lifecycle, CallsComeInTheirOrder) {
    // Fields are set after AddComponent, so the journal starts with Start.
    auto* p = MakeProbe("a");
    engine.Step(0.01);
    engine.Step(0.01);
    engine.Destroy(p->gameObject());
    EXPECT_EQ(journal, (Journal{"a.Start", "a.Update", "a.Update"}));
    engine.Step(0.01);
    // Once destroyed it gets no more Updates.
    EXPECT_EQ(journal, (Journal{"a.Start", "a.Update", "a.Update", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(Lifecycle, SceneBuildAwakesAfterTheBuilderHasSetTheFields) {
    Engine::RegisterScene("lifecycle", [this](Engine& e) {
        auto* p = e.CreateObject("built")->AddComponent<Probe>();
        p->journal = &journal;
        p->tag = "built";
        auto* hidden = e.CreateObject("hidden");
        hidden->SetActive(false);
        auto* h = hidden->AddComponent<Probe>();
        h->journal = &journal;
        h->tag = "hidden";
    });
    engine.LoadSceneNow("lifecycle");
    EXPECT_EQ(journal, (Journal{"built.Awake", "built.OnEnable"}));
    engine.Step(0.01);
    EXPECT_EQ(journal, (Journal{"built.Awake", "built.OnEnable", "built.Start", "built.Update"}));

    // An inactive object's components wake when it first becomes active.
    journal.clear();
    engine.Find("hidden")->SetActive(true);
    EXPECT_EQ(journal, (Journal{"hidden.Awake", "hidden.OnEnable"}));
    engine.Find("hidden")->SetActive(false);
    EXPECT_EQ(journal.back(), "hidden.OnDisable");
}

TEST_F(Lifecycle, InactiveParentStopsUpdatesOfChildren) {
    auto* parent = engine.CreateObject("parent");
    auto* child = MakeProbe("child", parent);
    engine.Step(0.01);
    parent->SetActive(false);
    EXPECT_FALSE(child->gameObject()->activeInHierarchy());
    EXPECT_TRUE(child->gameObject()->activeSelf());
    journal.clear();
    engine.Step(0.01);
    EXPECT_TRUE(journal.empty());
    parent->SetActive(true);
    engine.Step(0.01);
    EXPECT_EQ(journal, (Journal{"child.OnEnable", "child.Update"}));
}

TEST_F(Lifecycle, DestructionWaitsForTheEndOfTheFrame) {
    auto* victim = MakeProbe("victim");
    auto* killer = MakeProbe("killer");
    engine.Step(0.01);
    killer->onUpdate = [&](Probe&) {
        engine.Destroy(victim->gameObject());
        EXPECT_TRUE(victim->IsDestroyed());
        EXPECT_EQ(engine.Find("victim"), nullptr);  // no longer found
    };
    journal.clear();
    engine.Step(0.01);
    // The victim came first in update order and was not torn down until the end.
    EXPECT_EQ(journal, (Journal{"victim.Update", "killer.Update", "victim.OnDisable", "victim.OnDestroy"}));
}

TEST_F(Lifecycle, DestroyingAComponentKeepsItsObject) {
    auto* p = MakeProbe("p");
    auto* obj = p->gameObject();
    engine.Destroy(p);
    engine.Step(0.01);
    EXPECT_EQ(obj->GetComponent<Probe>(), nullptr);
    EXPECT_EQ(engine.Find("p"), obj);
}

TEST_F(Lifecycle, SceneLoadReplacesAllButTheSurvivors) {
    int builds = 0;
    Engine::RegisterScene("one", [&](Engine& e) {
        ++builds;
        e.CreateObject("plain");
        e.DontDestroyOnLoad(e.CreateObject("keeper"));
    });
    engine.LoadSceneNow("one");
    engine.LoadScene("one");
    EXPECT_EQ(engine.ActiveSceneName(), "one");
    engine.Step(0.01);
    EXPECT_EQ(builds, 2);
    int plain = 0, keepers = 0;
    for (auto& root : engine.roots()) {
        plain += root->name() == "plain";
        keepers += root->name() == "keeper";
    }
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(keepers, 2);  // the new copy is a survivor too
}

TEST_F(Lifecycle, UnknownSceneIsLoggedAndIgnored) {
    engine.LoadScene("nowhere");
    EXPECT_FALSE(engine.IsLoadingScene());
    EXPECT_EQ(log.CountPrefix("Scene 'nowhere' couldn't be loaded"), 1);
}

TEST(Objects, InstantiateCopiesChildrenAndClonableComponents) {
    testing_support::LogCapture log;
    Engine engine;
    auto* tmpl = engine.CreateObject("die");
    tmpl->rect().sizeDelta = {40, 40};
    auto* img = tmpl->AddComponent<Image>();
    img->color = Color::Red();
    auto* label = engine.CreateObject("label", tmpl)->AddComponent<Text>();
    label->text = "6";
    tmpl->SetActive(false);

    auto* parent = engine.CreateObject("row");
    Object* copy = engine.Instantiate(*tmpl, parent);
    EXPECT_EQ(copy->parent(), parent);
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_EQ(copy->rect().sizeDelta, (Vec2{40, 40}));
    ASSERT_NE(copy->GetComponent<Image>(), nullptr);
    EXPECT_NE(copy->GetComponent<Image>(), img);
    EXPECT_EQ(copy->GetComponent<Image>()->color, Color::Red());
    ASSERT_EQ(copy->ChildCount(), 1);
    EXPECT_EQ(copy->GetChild(0)->GetComponent<Text>()->text, "6");
}

TEST(Objects, CanvasRectFollowsAnchorsPivotAndScale) {
    Engine engine;
    auto* board = engine.CreateObject("board");
    board->rect().sizeDelta = {1080, 1080};
    auto* cell = engine.CreateObject("cell", board);
    cell->rect().sizeDelta = {72, 72};
    cell->rect().anchoredPosition = {-504, 504};  // top left cell of a 15 x 15 grid
    CanvasRect r = cell->GetCanvasRect();
    EXPECT_FLOAT_EQ(r.left, 0);
    EXPECT_FLOAT_EQ(r.bottom, 960 + 540 - 72);
    EXPECT_FLOAT_EQ(r.width, 72);

    board->rect().localScale = {0.5f, 0.5f, 1};
    r = cell->GetCanvasRect();
    EXPECT_FLOAT_EQ(r.width, 36);
    EXPECT_FLOAT_EQ(r.left, 540 - 270);

    // Local position is relative to the parent's pivot; with centred anchors
    // it equals the anchored position.
    EXPECT_EQ(cell->LocalPosition(), (Vec2{-504, 504}));
    cell->rect().anchorMin = cell->rect().anchorMax = {0, 1};
    cell->rect().anchoredPosition = {36, -36};
    EXPECT_EQ(cell->LocalPosition(), (Vec2{-504, 504}));
    cell->SetLocalPosition({0, 0});
    EXPECT_EQ(cell->rect().anchoredPosition, (Vec2{540, -540}));
}

TEST(Objects, SiblingOrderAndFind) {
    Engine engine;
    auto* root = engine.CreateObject("root");
    auto* a = engine.CreateObject("a", root);
    engine.CreateObject("b", root);
    auto* deep = engine.CreateObject("deep", engine.CreateObject("c", root));
    a->SetAsLastSibling();
    EXPECT_EQ(root->GetChild(2), a);
    EXPECT_EQ(a->SiblingIndex(), 2);
    EXPECT_EQ(root->Find("deep"), deep);
    EXPECT_EQ(root->Find("c/deep"), deep);
    EXPECT_EQ(root->Find("a/deep"), nullptr);
    deep->SetParent(a);
    EXPECT_EQ(root->Find("a/deep"), deep);
}

namespace {
// Adds a component to its own object while it wakes.
class AddsInAwake : public Component {
public:
    Journal* journal = nullptr;

protected:
    void Awake() override {
        auto* late = gameObject()->AddComponent<Probe>();
        late->journal = journal;
        late->tag = "late";
    }
};

// Moves its object to the end of its siblings when shown.
class MovesLastOnEnable : public Component {
protected:
    void OnEnable() override { gameObject()->SetAsLastSibling(); }
};

// A real clock that stands still until told to jump.
class StalledClock final : public Clock {
public:
    double now = 0;
    double Now() override { return now; }
    bool IsVirtual() const override { return false; }
};
}  // namespace

TEST_F(Lifecycle, ComponentsAddedWhileAnObjectIsShownWakeToo) {
    Object* box = engine.CreateObject("box");
    box->SetActive(false);
    box->AddComponent<AddsInAwake>()->journal = &journal;
    auto* second = box->AddComponent<Probe>();
    second->journal = &journal;
    second->tag = "second";
    box->SetActive(true);
    engine.Step(0.01);
    EXPECT_NE(std::find(journal.begin(), journal.end(), "second.Awake"), journal.end());
    EXPECT_NE(std::find(journal.begin(), journal.end(), "late.Start"), journal.end());
}

TEST_F(Lifecycle, AChildThatReordersItselfWhenShownSkipsNoSibling) {
    Object* parent = engine.CreateObject("parent");
    parent->SetActive(false);
    engine.CreateObject("a", parent)->AddComponent<MovesLastOnEnable>();
    Object* b = engine.CreateObject("b", parent);
    Object* c = engine.CreateObject("c", parent);
    parent->SetActive(true);
    EXPECT_TRUE(b->activeInHierarchy());
    EXPECT_TRUE(c->activeInHierarchy());
}

TEST(RealClock, AFrameAfterAStallCountsAtMostAQuarterSecond) {
    auto owned = std::make_unique<StalledClock>();
    StalledClock* clock = owned.get();
    Engine engine(std::move(owned));
    clock->now = 0.016;
    engine.TickReal();
    EXPECT_FLOAT_EQ(Time::deltaTime, 0.016f);
    clock->now = 30;  // the window was dragged for half a minute
    engine.TickReal();
    EXPECT_FLOAT_EQ(Time::deltaTime, 0.25f);
    EXPECT_DOUBLE_EQ(engine.time(), 30);
}

// Pumps change one another during the pump step: a removed one runs no more,
// one replaced or added there runs in its new form from the next frame on.
TEST(Pumps, ChangesMadeWhilePumpingTakeEffectInTheirOrder) {
    Engine engine;
    Journal journal;
    engine.SetPump("a", [&] {
        journal.push_back("a");
        engine.RemovePump("b");
        engine.SetPump("a", [&] {
            journal.push_back("a2");
            return false;
        });
        engine.SetPump("c", [&] {
            journal.push_back("c");
            return false;
        });
        return false;
    });
    engine.SetPump("b", [&] {
        journal.push_back("b");
        return false;
    });
    engine.Step(0.01);
    engine.Step(0.01);
    EXPECT_EQ(journal, (Journal{"a", "a2", "c"}));
    // A pump that delivered something makes the next frame due at once.
    engine.SetPump("a", [] { return true; });
    engine.Step(0.01);
    EXPECT_EQ(engine.NextDue(), engine.time());
}

namespace {
// A component type seen through its base type.
class FancyText : public Text {};
}  // namespace

// Lookups by type find a component of that type or of one derived from it, in
// the object's order, and skip destroyed ones; asking again, after other
// types were asked for on other objects, finds the same.
TEST(Objects, GetComponentFindsTheTypeOrADerivedOne) {
    Engine engine;
    auto* plain = engine.CreateObject("plain");
    auto* plainImage = plain->AddComponent<Image>();
    auto* plainText = plain->AddComponent<Text>();
    auto* fancy = engine.CreateObject("fancy");
    auto* fancyImage = fancy->AddComponent<Image>();
    auto* fancyText = fancy->AddComponent<FancyText>();
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(plain->GetComponent<Text>(), plainText);
        EXPECT_EQ(fancy->GetComponent<Text>(), fancyText);
        EXPECT_EQ(fancy->GetComponent<FancyText>(), fancyText);
        EXPECT_EQ(plain->GetComponent<FancyText>(), nullptr);
        EXPECT_EQ(fancy->GetComponent<Image>(), fancyImage);
        EXPECT_EQ(plain->GetComponent<Component>(), plainImage);
        std::vector<Text*> texts;
        engine.CreateObject("none")->GetComponentsInChildren(texts);
        plain->GetComponentsInChildren(texts);
        fancy->GetComponentsInChildren(texts);
        EXPECT_EQ(texts, (std::vector<Text*>{plainText, fancyText}));
    }
    engine.Destroy(fancyImage);
    EXPECT_EQ(fancy->GetComponent<Component>(), fancyText);
}

namespace {
// What b does in its Update, once, to a, c (a woke before b, c after) or
// itself, and the updates of that frame and the next.
struct MidPassCase {
    const char* name;
    std::function<void(Probe& a, Probe& b, Probe& c)> before;  // between the frames
    std::function<void(Engine&, Probe& a, Probe& b, Probe& c)> during;
    const char* thisFrame;
    const char* nextFrame;
};

std::string Updates(const Journal& journal, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        const std::string& line = journal[i];
        auto dot = line.find('.');
        if (line.substr(dot + 1) != "Update") continue;
        if (!out.empty()) out += ' ';
        out += line.substr(0, dot);
    }
    return out;
}
}  // namespace

// A component that becomes live during the update pass updates in that frame
// when it woke after the one that is updating, and from the next frame when it
// woke before; one that stops being live before its turn is skipped. Every
// frame keeps the order in which they woke, and none updates twice.
TEST(UpdatePass, ChangesMadeDuringItKeepTheWakeOrder) {
    auto none = [](Probe&, Probe&, Probe&) {};
    const MidPassCase cases[] = {
        {"a later one enabled", [](Probe&, Probe&, Probe& c) { c.SetEnabled(false); },
         [](Engine&, Probe&, Probe&, Probe& c) { c.SetEnabled(true); }, "a b c", "a b c"},
        {"an earlier one enabled", [](Probe& a, Probe&, Probe&) { a.SetEnabled(false); },
         [](Engine&, Probe& a, Probe&, Probe&) { a.SetEnabled(true); }, "b c", "a b c"},
        {"a later one shown", [](Probe&, Probe&, Probe& c) { c.gameObject()->SetActive(false); },
         [](Engine&, Probe&, Probe&, Probe& c) { c.gameObject()->SetActive(true); }, "a b c", "a b c"},
        {"an earlier one shown", [](Probe& a, Probe&, Probe&) { a.gameObject()->SetActive(false); },
         [](Engine&, Probe& a, Probe&, Probe&) { a.gameObject()->SetActive(true); }, "b c", "a b c"},
        {"a later one under a parent shown",
         [](Probe&, Probe&, Probe& c) { c.gameObject()->parent()->SetActive(false); },
         [](Engine&, Probe&, Probe&, Probe& c) { c.gameObject()->parent()->SetActive(true); }, "a b c", "a b c"},
        {"a later one disabled", none, [](Engine&, Probe&, Probe&, Probe& c) { c.SetEnabled(false); }, "a b",
         "a b"},
        {"a later one hidden", none, [](Engine&, Probe&, Probe&, Probe& c) { c.gameObject()->SetActive(false); },
         "a b", "a b"},
        {"a later one destroyed", none, [](Engine& e, Probe&, Probe&, Probe& c) { e.Destroy(&c); }, "a b", "a b"},
        {"an earlier one disabled", none, [](Engine&, Probe& a, Probe&, Probe&) { a.SetEnabled(false); }, "a b c",
         "b c"},
        {"itself off and on again", none,
         [](Engine&, Probe&, Probe& b, Probe&) {
             b.SetEnabled(false);
             b.SetEnabled(true);
         },
         "a b c", "a b c"},
        {"a later one off and on again", none,
         [](Engine&, Probe&, Probe&, Probe& c) {
             c.gameObject()->SetActive(false);
             c.gameObject()->SetActive(true);
         },
         "a b c", "a b c"},
        {"an earlier one off and on again", none,
         [](Engine&, Probe& a, Probe&, Probe&) {
             a.SetEnabled(false);
             a.SetEnabled(true);
         },
         "a b c", "a b c"},
        {"itself hidden", none, [](Engine&, Probe&, Probe& b, Probe&) { b.gameObject()->SetActive(false); },
         "a b c", "a c"},
        {"a later one woken", [](Probe&, Probe&, Probe& c) { c.Sleep(); },
         [](Engine&, Probe&, Probe&, Probe& c) { c.Wake(); }, "a b c", "a b c"},
        {"an earlier one woken", [](Probe& a, Probe&, Probe&) { a.Sleep(); },
         [](Engine&, Probe& a, Probe&, Probe&) { a.Wake(); }, "b c", "a b c"},
        {"a later one woken while disabled",
         [](Probe&, Probe&, Probe& c) {
             c.SetEnabled(false);
             c.Sleep();
         },
         [](Engine&, Probe&, Probe&, Probe& c) { c.Wake(); }, "a b", "a b"},
        {"a later one put to sleep", none, [](Engine&, Probe&, Probe&, Probe& c) { c.Sleep(); }, "a b", "a b"},
        {"itself put to sleep", none, [](Engine&, Probe&, Probe& b, Probe&) { b.Sleep(); }, "a b c", "a c"},
        {"a new one added", none,
         [](Engine&, Probe&, Probe& b, Probe&) {
             auto* d = b.gameObject()->AddComponent<Probe>();
             d->journal = b.journal;
             d->tag = "d";
         },
         "a b c", "a b c d"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Journal journal;
        Engine engine;
        auto make = [&](const std::string& tag, Object* parent) {
            auto* p = engine.CreateObject(tag, parent)->AddComponent<Probe>();
            p->journal = &journal;
            p->tag = tag;
            return p;
        };
        Probe* a = make("a", nullptr);
        Probe* b = make("b", nullptr);
        Probe* c = make("c", engine.CreateObject("holder"));
        engine.Step(0.01);
        k.before(*a, *b, *c);
        bool done = false;
        b->onUpdate = [&](Probe&) {
            if (done) return;
            done = true;
            k.during(engine, *a, *b, *c);
        };
        std::size_t start = journal.size();
        engine.Step(0.01);
        std::size_t middle = journal.size();
        engine.Step(0.01);
        EXPECT_EQ(Updates(journal, start, middle), k.thisFrame);
        EXPECT_EQ(Updates(journal, middle, journal.size()), k.nextFrame);
    }
}

// A component asleep until a key goes down updates in the frame whose input
// step saw the key, and sees it; one asleep until the screen changes size
// wakes on a new size only. A destroyed sleeper is forgotten.
TEST_F(Lifecycle, SleepersOnAKeyOrTheScreenWakeInTheFrameOfTheEvent) {
    Probe* keys = MakeProbe("keys");
    Probe* screen = MakeProbe("screen");
    Probe* gone = MakeProbe("gone");
    bool sawKey = false;
    keys->onUpdate = [&](Probe& p) {
        sawKey = engine.input().AnyKeyDown();
        p.SleepUntilKeyDown();
    };
    screen->onUpdate = [](Probe& p) { p.SleepUntilScreenResized(); };
    gone->onUpdate = [](Probe& p) { p.SleepUntilKeyDown(); };
    engine.Step(0.01);
    engine.Destroy(gone);
    auto frame = [&](const std::function<void()>& event) {
        event();
        std::size_t from = journal.size();
        engine.Step(0.01);
        return Updates(journal, from, journal.size());
    };
    EXPECT_EQ(frame([] {}), "");
    EXPECT_EQ(frame([&] { engine.input().ClickAt({5, 5}); }), "");
    EXPECT_EQ(frame([&] { engine.input().KeyDown(engine::Key::Space); }), "keys");
    EXPECT_TRUE(sawKey);
    EXPECT_EQ(frame([&] { engine.input().KeyUp(engine::Key::Space); }), "");
    EXPECT_EQ(frame([&] { engine.SetScreenSize(engine.screenSize()); }), "");
    EXPECT_EQ(frame([&] { engine.SetScreenSize({1920, 1080}); }), "screen");
    EXPECT_EQ(frame([&] {
                  engine.input().KeyDown(engine::Key::H);
                  engine.SetScreenSize({1080, 1920});
              }),
              "keys screen");
}

// The order is the order in which components woke, not the order they were
// made in: one on an object shown later updates after those that woke first.
TEST_F(Lifecycle, UpdatesComeInTheOrderComponentsWoke) {
    Object* hidden = engine.CreateObject("first");
    hidden->SetActive(false);
    auto* first = hidden->AddComponent<Probe>();
    first->journal = &journal;
    first->tag = "first";
    MakeProbe("second");
    engine.Step(0.01);
    hidden->SetActive(true);
    journal.clear();
    engine.Step(0.01);
    engine.Step(0.01);
    EXPECT_EQ(Updates(journal, 0, journal.size()), "second first second first");
}

// The same holds across a long list of updaters: one enabled by its
// neighbour at either side of the 64th updates in that frame only if it woke
// later.
TEST_F(Lifecycle, ChangesDuringTheUpdatePassHoldPastSixtyFourUpdaters) {
    std::vector<Probe*> probes;
    for (int i = 0; i < 140; ++i) probes.push_back(MakeProbe(std::to_string(i)));
    engine.Step(0.01);
    for (int i : {62, 64, 130}) probes[static_cast<std::size_t>(i)]->SetEnabled(false);
    probes[63]->onUpdate = [&](Probe&) {
        probes[64]->SetEnabled(true);
        probes[130]->SetEnabled(true);
    };
    probes[65]->onUpdate = [&](Probe&) { probes[62]->SetEnabled(true); };
    journal.clear();
    engine.Step(0.01);
    std::string expected;
    for (int i = 0; i < 140; ++i) {
        if (i == 62) continue;
        if (!expected.empty()) expected += ' ';
        expected += std::to_string(i);
    }
    EXPECT_EQ(Updates(journal, 0, journal.size()), expected);
}

namespace {
int g_updates = 0;
class CountsInPrivate : public Component {
    void Update() override { ++g_updates; }
};
class CountsInPublic : public Component {
public:
    void Update() override { ++g_updates; }
};
class InheritsACount : public CountsInPublic {};
class ClonesACount : public Cloneable<ClonesACount, CountsInPublic> {};
class CountsInStart : public Component {
    void Start() override { ++g_updates; }
};
}  // namespace

// Components that keep the default Update are never visited; every other
// way of having an Update still gets one each frame.
TEST(UpdatePass, EveryUpdateOtherThanTheDefaultRuns) {
    Engine engine;
    Object* o = engine.CreateObject("o");
    o->AddComponent<CountsInPrivate>();
    o->AddComponent<CountsInPublic>();
    o->AddComponent<InheritsACount>();
    o->AddComponent<ClonesACount>();
    o->AddComponent<CountsInStart>();
    engine.Instantiate(*o, nullptr);
    g_updates = 0;
    engine.Step(0.01);
    // o's Start, the four Updates of o and the one of the clone (the only
    // component that clones).
    EXPECT_EQ(g_updates, 1 + 4 + 1);
    engine.Step(0.01);
    EXPECT_EQ(g_updates, 6 + 5);
}
