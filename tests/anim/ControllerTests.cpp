/*
 * Checks how controllers are read from JSON, looked up by name and validated, and how the results
 * run. The fixture points the assets folder at test data, empties the controller registry and
 * registers a hook type that JSON can name, so loaded controllers log into the same journal as
 * those built in code. A good file is run from start to end, damaged texts must be refused with
 * one error, and random edits of the good file go through loading and running.
 */
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/platform/Paths.h"
#include "tests/anim/AnimTestSupport.h"
#include "tests/support/LogCapture.h"

namespace animtest {
namespace {

class ControllerTest : public AnimTest {
 public:
  void SetUp() override {
    AnimTest::SetUp();
    // The macro must be a string literal for the two parts to join. Lookups go through this
    // folder: panel stands for anim/panel.json inside it.
    Paths::SetAssetsDir(SS_SOURCE_DIR "/tests/anim/data");
    AnimatorControllers::Clear();
    Journal j = journal;
    // The factory holds its own shared pointer to the journal and not the fixture, so the list
    // stays alive even if the factory outlives the test.
    StateBehaviours::Register("TestJournal", [j](const BehaviourFields& f) {
      return std::make_unique<JournalHook>(j, f.GetString("label"));
    });
    // Done last, so messages from the setup do not count in the tests.
    log.Clear();
  }
  void TearDown() override {
    Paths::SetAssetsDir({});
    // The registry is global: a controller registered as panel in one test could otherwise be
    // found by the next.
    AnimatorControllers::Clear();
    AnimTest::TearDown();
  }
  sstest::LogCapture log;
};

TEST_F(ControllerTest, LoadsAndRunsAJsonController) {
  ControllerPtr c = AnimatorControllers::Get("panel");
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->Validate().empty());
  EXPECT_EQ(AnimatorControllers::Get("panel"), c) << "loaded once";

  SceneObject* root = Engine::Get().CreateObject("panel");
  SceneObject* content = Engine::Get().CreateObject("Content", root);
  // Off at the start, so the check during Opening proves that the clip switched it on.
  content->SetActive(false);
  auto* receiver = root->AddComponent<Receiver>();
  Animator* a = root->AddComponent<Animator>(c);
  EXPECT_EQ(a->GetInteger("TransitionType"), 2);
  EXPECT_FLOAT_EQ(a->GetFloat("blend"), 0.5f);
  Step();
  EXPECT_EQ(a->currentStateName(), "Closed");

  a->SetTrigger("In");
  Step(2);  // Opening, 0.25 s in
  EXPECT_EQ(a->currentStateName(), "Opening");
  EXPECT_TRUE(content->activeSelf());
  EXPECT_FLOAT_EQ(content->transform().localPosition().y, -5.0f);
  EXPECT_EQ(receiver->calls, std::vector<std::string>{"Halfway(in)"});
  Step(3);
  EXPECT_EQ(a->currentStateName(), "Open");

  a->SetTrigger("Out");
  Step();  // Closing runs at speed 2: one step of 0.125 s plays its whole 0.25 s clip
  EXPECT_EQ(a->currentStateName(), "Closing");
  EXPECT_FLOAT_EQ(a->normalizedTime(), 1.0f);
  EXPECT_FALSE(content->activeSelf());
  EXPECT_FLOAT_EQ(content->transform().localPosition().y, -10.0f);
  Step();
  EXPECT_EQ(a->currentStateName(), "Closed");
  EXPECT_EQ(*journal, (std::vector<std::string>{"enter Opening opening", "exit Opening opening",
                                                "enter Closing closing", "exit Closing closing"}));

  // Any-state transition with two conditions.
  a->SetBool("isBig", true);
  // isBig alone is not enough: TransitionType still has its default of 2, and the transition needs
  // the 3 written below.
  Step();
  EXPECT_EQ(a->currentStateName(), "Closed");
  a->SetInteger("TransitionType", 3);
  Step();
  EXPECT_EQ(a->currentStateName(), "Big");
}

TEST_F(ControllerTest, DamagedControllersAreRefused) {
  // Key times rise evenly from 0 to 4.999 and the brackets are balanced, which leaves the number
  // of keys as the reason for refusal.
  std::string manyKeys = R"({"clips":{"c":{"curves":[{"property":"active","keys":[)";
  for (int i = 0; i < 5000; ++i) manyKeys += (i ? ",[" : "[") + std::to_string(i * 0.001) + ",1]";
  manyKeys += "]}]}}}";
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"not JSON", "{states: nope"},
      {"not an object", "[1, 2]"},
      {"nested too deeply", std::string(200, '[') + std::string(200, ']')},
      {"unknown parameter type", R"({"parameters":[{"name":"a","type":"vector"}]})"},
      {"duplicate parameter", R"({"parameters":[{"name":"a","type":"bool"},{"name":"a","type":"int"}]})"},
      {"bool default not a bool", R"({"parameters":[{"name":"a","type":"bool","default":"yes"}]})"},
      {"unknown condition mode",
       R"({"states":[{"name":"A","transitions":[{"to":"A","conditions":[{"parameter":"x","mode":"Maybe"}]}]}]})"},
      {"negative key time", R"({"clips":{"c":{"curves":[{"property":"active","keys":[[-1,0]]}]}}})"},
      {"huge time", R"({"clips":{"c":{"curves":[{"property":"active","keys":[[1e300,0]]}]}}})"},
      {"names mixed with numbers", R"({"clips":{"c":{"curves":[{"property":"p","keys":[[0,1],[1,"a"]]}]}}})"},
      {"too many keys", manyKeys},
      {"unknown clip", R"({"states":[{"name":"A","clip":"none"}]})"},
      {"duplicate state", R"({"states":[{"name":"A"},{"name":"A"}]})"},
      {"state without a name", R"({"states":[{"clip":"x"}]})"},
      {"behaviour field of a bad kind", R"({"states":[{"name":"A","behaviours":[{"type":"T","f":[1]}]}]})"},
  };
  for (auto& [what, text] : cases) {
    log.Clear();
    EXPECT_EQ(AnimatorController::FromJson(text, "case.json"), nullptr) << what;
    // Stops the test on failure because the next line reads message 0. The log is emptied per
    // case, so the count covers this text alone.
    ASSERT_EQ(log.errors(), 1) << what;
    EXPECT_NE(log.messages(LogType::Error)[0].find("case.json"), std::string::npos) << what;
  }
}

TEST_F(ControllerTest, MissingOrUnsafeNamesGiveNoController) {
  EXPECT_EQ(AnimatorControllers::Get("absent"), nullptr);
  EXPECT_EQ(AnimatorControllers::Get("absent"), nullptr);
  EXPECT_EQ(log.errors(), 1) << "a missing controller is reported once";
  // Seen from the anim folder, this path leads back to the existing panel.json, so the null result
  // comes from the form of the name and not from an absent file.
  EXPECT_EQ(AnimatorControllers::Get("../anim/panel"), nullptr);
  // Registered C++ controllers come first.
  auto built = std::make_shared<AnimatorController>("built");
  AnimatorControllers::Register("panel", built);
  EXPECT_EQ(AnimatorControllers::Get("panel"), built);
}

TEST_F(ControllerTest, ValidateNamesTheProblems) {
  auto c = std::make_shared<AnimatorController>("v");
  c->AddTrigger("t").AddInt("n");
  c->AddState("A").AddTransition("Nowhere").When("t");
  c->AddState("B").AddTransition("A").When("missing");
  c->FindState("B")->AddTransition("A").When("n", ConditionMode::If);
  c->FindState("B")->AddTransition("A");
  c->SetDefaultState("C");
  auto problems = c->Validate();
  // One for each flaw above: the target Nowhere, the undeclared parameter, the mode If on an int,
  // a transition with neither condition nor exit time, and the unknown default state C.
  EXPECT_EQ(problems.size(), 5u);
  // A controller with problems still runs: bad transitions are never taken.
  Animator* a = MakeAnimator(c);
  a->SetTrigger("t");
  a->SetInteger("n", 1);
  Step(2);
  // With no state C to start in, the run is in A, the first state added, and the trigger cannot
  // lead to Nowhere.
  EXPECT_EQ(a->currentStateName(), "A");
}

// Content check: every controller shipped in assets/anim loads cleanly.
TEST_F(ControllerTest, EveryShippedControllerLoads) {
  std::filesystem::path dir = std::filesystem::path(SS_SOURCE_DIR) / "assets" / "anim";
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no controllers yet";
  for (auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".json") continue;
    auto c = AnimatorController::Load(entry.path());
    ASSERT_NE(c, nullptr) << entry.path().filename();
    // Comparing with an empty list makes a failure print the problems themselves.
    EXPECT_EQ(c->Validate(), std::vector<std::string>{}) << entry.path().filename();
  }
}

// Damaged copies of a good controller: refused or run, never a crash.
TEST_F(ControllerTest, MutatedControllersNeverCrash) {
  std::string good;
  ASSERT_TRUE(Paths::ReadFile(SS_SOURCE_DIR "/tests/anim/data/anim/panel.json", good));
  // The fixed seed gives the same number sequence on each run, so a failing mutant comes up again.
  std::mt19937 rng(1234);
  const char bytes[] = "{}[]\",:0123456789-.e tfnul\\xyz";
  int loaded = 0;
  for (int i = 0; i < 400; ++i) {
    std::string text = good;
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      // The modulo needs a text that is not empty. At most three earlier edits have cut up to
      // eight characters each, so a file longer than 24 characters is enough.
      size_t at = rng() % text.size();
      switch (rng() % 3) {
        // The - 1 keeps the literal's terminating zero out of the choice.
        case 0: text[at] = bytes[rng() % (sizeof bytes - 1)]; break;
        // A count that runs past the end is fine: erase stops at the last character.
        case 1: text.erase(at, 1 + rng() % 8); break;
        default: text.insert(at, std::string(1 + rng() % 3, bytes[rng() % (sizeof bytes - 1)])); break;
      }
    }
    auto c = AnimatorController::FromJson(text, "mutant.json");
    // Refusal is a valid outcome. A mutant that loads must also get through both triggers, even
    // when an edit has renamed them.
    if (!c) continue;
    ++loaded;
    SceneObject* root = Engine::Get().CreateObject("mutant");
    Engine::Get().CreateObject("Content", root);
    Animator* a = root->AddComponent<Animator>(c);
    a->SetTrigger("In");
    Step(3);
    a->SetTrigger("Out");
    Step(3);
    Engine::Get().Destroy(root);
  }
  EXPECT_GT(loaded, 0) << "some mutants stay valid JSON and run";
}

// Messages find the object by its name and carry the argument as text. SetTrigger shows its effect
// on the next step, while Play changes the state with no step between.
TEST_F(ControllerTest, SceneWiredCallsReachTheAnimator) {
  ControllerPtr c = AnimatorControllers::Get("panel");
  ASSERT_NE(c, nullptr);
  SceneObject* root = Engine::Get().CreateObject("wired");
  Animator* a = root->AddComponent<Animator>(c);
  Step();
  EXPECT_TRUE(Engine::Get().SendMessage("wired", "SetTrigger", "In"));
  Step();
  EXPECT_EQ(a->currentStateName(), "Opening");
  EXPECT_TRUE(Engine::Get().SendMessage("wired", "Play", "Open"));
  EXPECT_EQ(a->currentStateName(), "Open");
}

// With no states and no parameters, setters ignore the unknown name, GetBool gives false, and a
// step leaves the state name empty.
TEST_F(ControllerTest, UnknownParameterIsHarmless) {
  Animator* a = MakeAnimator(std::make_shared<AnimatorController>("empty"));
  a->SetTrigger("nothing");
  a->ResetTrigger("nothing");
  EXPECT_FALSE(a->GetBool("nothing"));
  EXPECT_FALSE(a->HasParameter("nothing"));
  Step();
  EXPECT_EQ(a->currentStateName(), "");
}

}  // namespace
}  // namespace animtest
