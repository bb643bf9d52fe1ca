// Services reached through Instance(), the object pool's spawn and despawn contract, and the
// small self-filling pool.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ObjectPool.h"
#include "core/Singleton.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Routine.h"

namespace ovl::test {
namespace {

// Runs the service lookup and two kinds of object pool against a real Engine, which each fixture
// owns and so builds anew for every test. A test calls Instance() or asks a pool for a copy, then
// judges the result by pointer identity, by the change in the scene's object count and by counters
// raised in Awake() or in a template's recipe. An engine has to exist before Instance() is called,
// because new services become objects in its scene. Where several engines are alive at once, the
// tests expect the newest one to receive the service.
struct TestService : Singleton<TestService> {
  static std::string_view TypeName() { return "TestService"; }
  int setUps = 0;
  void Awake() override { ++setUps; }
};

// Its set-up reaches Instance() of its own type again.
struct ReentrantService : Singleton<ReentrantService> {
  static std::string_view TypeName() { return "ReentrantService"; }
  // Stays null unless Awake() ran, so comparing it with the service also proves that the set-up
  // took place.
  ReentrantService* seenInSetUp = nullptr;
  // Runs while the outer Instance() call has not yet returned, which is the moment the re-entrancy
  // test is about.
  void Awake() override { seenInSetUp = Instance(); }
};

// The cast keeps sums such as before + 1 in signed arithmetic. Tests compare two counts and not a
// fixed number, so objects the engine may already hold do not matter.
int CountObjects(const Engine& engine) { return static_cast<int>(engine.scene.Objects().size()); }

class SingletonTest : public ::testing::Test {
 protected:
  Engine engine;
};

TEST_F(SingletonTest, FirstUseCreatesOneNamedPersistentObject) {
  const int before = CountObjects(engine);
  TestService* service = TestService::Instance();
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(CountObjects(engine), before + 1);
  EXPECT_EQ(service->Owner().Name(), "(singleton) TestService");
  EXPECT_TRUE(service->Owner().Persistent());
  EXPECT_EQ(service->setUps, 1) << "the set-up runs before Instance() returns";
  // The second call must be a pure lookup: same pointer, no further object, and setUps still 1.
  EXPECT_EQ(TestService::Instance(), service);
  EXPECT_EQ(CountObjects(engine), before + 1);
  EXPECT_EQ(service->setUps, 1);
}

// Existing() must have no side effects: it neither creates a service nor marks a found one
// persistent. Instance() afterwards returns the same hand-placed component, so the count rises by
// one for "placed" alone.
TEST_F(SingletonTest, ExistingOnlyFindsAndNeverCreates) {
  const int before = CountObjects(engine);
  EXPECT_EQ(TestService::Existing(), nullptr);
  EXPECT_EQ(CountObjects(engine), before) << "reading a service that is not there creates none";
  // One placed in the scene by hand is found, untouched.
  TestService& placed = engine.scene.CreateObject("placed").AddComponent<TestService>();
  EXPECT_EQ(TestService::Existing(), &placed);
  EXPECT_FALSE(placed.Owner().Persistent());
  EXPECT_EQ(TestService::Instance(), &placed);
  EXPECT_EQ(CountObjects(engine), before + 1);
}

TEST_F(SingletonTest, SetUpThatReachesInstanceGetsTheServiceBeingCreated) {
  const int before = CountObjects(engine);
  ReentrantService* service = ReentrantService::Instance();
  ASSERT_NE(service, nullptr);
  // The service must be registered before its set-up runs. If it were registered afterwards, the
  // nested call would find nothing and start a second creation, which would show as another object
  // or as endless recursion.
  EXPECT_EQ(service->seenInSetUp, service);
  EXPECT_EQ(CountObjects(engine), before + 1);
}

TEST_F(SingletonTest, ServiceAlreadyInTheSceneIsFoundAndNothingCreated) {
  GameObject& placed = engine.scene.CreateObject("Audio");
  TestService& existing = placed.AddComponent<TestService>();
  // Counted after the placed object exists, so here the right result is no change at all, not
  // before + 1.
  const int before = CountObjects(engine);
  EXPECT_EQ(TestService::Instance(), &existing);
  EXPECT_EQ(CountObjects(engine), before);
  EXPECT_TRUE(placed.Persistent()) << "a found service survives scene changes too";
  // AddComponent() already ran the set-up, and being found by Instance() must not run it a second
  // time.
  EXPECT_EQ(existing.setUps, 1);
}

TEST_F(SingletonTest, AfterItsObjectIsDestroyedNothingIsCreated) {
  TestService* service = TestService::Instance();
  ASSERT_NE(service, nullptr);
  engine.scene.Destroy(service->Owner());
  // Checked with no frame in between: destroying the service's object is enough to switch its type
  // to the quitting state.
  EXPECT_TRUE(TestService::ApplicationIsQuitting());
  const int before = CountObjects(engine);
  // Asked twice because the refusal has to last. A first call that returned null but cleared the
  // state would let the second one create a service.
  EXPECT_EQ(TestService::Instance(), nullptr);
  EXPECT_EQ(TestService::Instance(), nullptr);
  EXPECT_EQ(CountObjects(engine), before);
  EXPECT_EQ(engine.scene.Find("(singleton) TestService"), nullptr);
}

TEST_F(SingletonTest, EachNewEngineStartsClean) {
  {
    // The fixture's own engine is still alive here, so first is a second engine and takes over as
    // the place where services are created.
    Engine first;
    TestService* service = TestService::Instance();
    ASSERT_NE(service, nullptr);
    first.scene.Destroy(service->Owner());
    // Confirms that the quitting state is set before first goes away. Without it, the checks on
    // second would prove nothing.
    ASSERT_EQ(TestService::Instance(), nullptr);
  }
  Engine second;
  EXPECT_FALSE(TestService::ApplicationIsQuitting());
  TestService* service = TestService::Instance();
  ASSERT_NE(service, nullptr);
  // Comparing scenes shows that the service went to the newest engine and not to the fixture's,
  // which is also alive.
  EXPECT_EQ(&service->Owner().GetScene(), &second.scene);
  EXPECT_EQ(service->setUps, 1);
  EXPECT_EQ(second.scene.Find("(singleton) TestService"), &service->Owner());
}

// Marks copies so the test can count how often a template is built.
struct Built : Component {};

class ObjectPoolTest : public ::testing::Test {
 protected:
  Prefab Template(const std::string& name) {
    // The recipe captures the fixture by pointer, so it may only run while the fixture lives. It
    // runs once for each copy built, not for each spawn.
    return {name, [this](GameObject& o) {
              ++builds;
              o.AddComponent<Built>();
            }};
  }
  Engine engine;
  // Shared by all templates of one test: building one ring and one arc gives 2.
  int builds = 0;
};

TEST_F(ObjectPoolTest, SpawnReusesAFreeCopyOfTheSameTemplateAtTheOrigin) {
  ObjectPool& pool = *ObjectPool::Instance();
  const Prefab ring = Template("Ring");
  const Prefab arc = Template("Arc");
  GameObject& parent = engine.scene.CreateObject("Board");
  // Moved away from the origin so that a copy still attached to it would have a world x of 10 even
  // with its local position reset.
  parent.SetLocalPosition({10.0f, 0.0f, 0.0f});

  GameObject& first = pool.Spawn(ring);
  EXPECT_TRUE(first.ActiveSelf());
  EXPECT_EQ(first.Name(), "Ring");
  EXPECT_NE(first.GetComponent<Built>(), nullptr);
  EXPECT_TRUE(pool.IsSpawned(first));
  first.SetParent(&parent, false);
  // Leaves the copy with a parent, an offset and a rotation, so the next spawn has something to
  // undo in each of them.
  first.SetLocalPosition({3.0f, 4.0f, 5.0f});
  first.SetLocalRotationZ(30.0f);

  pool.Despawn(first);
  EXPECT_FALSE(first.ActiveSelf());
  EXPECT_FALSE(pool.IsSpawned(first));

  // Another template never takes the free ring.
  GameObject& someArc = pool.Spawn(arc);
  EXPECT_NE(&someArc, &first);

  GameObject& again = pool.Spawn(ring);
  EXPECT_EQ(&again, &first);
  EXPECT_TRUE(again.ActiveSelf());
  EXPECT_TRUE(again.ActiveInHierarchy());
  // The link must be gone at both ends: the copy has no parent, and further down the board's child
  // list is empty.
  EXPECT_EQ(again.Parent(), nullptr);
  EXPECT_EQ(again.LocalPosition(), glm::vec3(0.0f));
  EXPECT_EQ(again.WorldPosition(), glm::vec3(0.0f));
  EXPECT_EQ(again.LocalRotationZ(), 0.0f);
  EXPECT_TRUE(parent.Children().empty());
  EXPECT_EQ(builds, 2) << "a reused copy is not built again";

  // The ring's one copy is out again, so this spawn has to build: builds goes from 2 (one ring,
  // one arc) to 3.
  GameObject& second = pool.Spawn(ring);
  EXPECT_NE(&second, &first) << "the only ring copy is in use";
  EXPECT_EQ(builds, 3);
}

// The placement promise holds for a fresh copy too, whatever its template's recipe does.
TEST_F(ObjectPoolTest, FreshCopyIsAlsoActiveAtTheOriginWithoutRotation) {
  ObjectPool& pool = *ObjectPool::Instance();
  const Prefab placed{"Placed", [](GameObject& o) {
                        o.SetLocalPosition({5.0f, 6.0f, 0.0f});
                        // Turns about x and y as well as z. LocalRotationZ() alone would not
                        // notice the 10 and 20 degrees, hence the IsTilted() check below.
                        o.SetLocalEulerAngles({10.0f, 20.0f, 45.0f});
                      }};
  // Spawn() has to reset the placement after the recipe has run; a reset before it would leave the
  // copy at (5, 6, 0).
  GameObject& copy = pool.Spawn(placed);
  EXPECT_TRUE(copy.ActiveSelf());
  EXPECT_EQ(copy.Parent(), nullptr);
  EXPECT_EQ(copy.WorldPosition(), glm::vec3(0.0f));
  EXPECT_EQ(copy.LocalRotationZ(), 0.0f);
  EXPECT_FALSE(copy.IsTilted()) << "no turn about any axis";
}

TEST_F(ObjectPoolTest, DespawnDeactivatesPoolCopiesAndIgnoresEverythingElse) {
  ObjectPool& pool = *ObjectPool::Instance();
  const Prefab piece = Template("Piece");
  GameObject& copy = pool.Spawn(piece);
  pool.Despawn(copy.GetComponent<Built>());
  EXPECT_FALSE(copy.ActiveSelf()) << "despawning through a component despawns its object";
  // Getting the same object back shows that it was really freed, not merely made inactive.
  EXPECT_EQ(&pool.Spawn(piece), &copy);

  // The cast gives the null pointer a type, which selects the component overload. The call must
  // simply do nothing.
  pool.Despawn(static_cast<const Component*>(nullptr));
  GameObject& stranger = engine.scene.CreateObject("Not pooled");
  pool.Despawn(stranger);
  EXPECT_TRUE(stranger.ActiveSelf());
  // The copy was handed out again above, so it must still be active after the two ignored calls.
  EXPECT_TRUE(copy.ActiveSelf());
}

TEST_F(ObjectPoolTest, AHandleKeptFromBeforeTheCopyWentBackIsStale) {
  ObjectPool& pool = *ObjectPool::Instance();
  const Prefab piece = Template("Piece");
  GameObject& copy = pool.Spawn(piece);
  // A handle stands for one spawn of the object, not for its address. The address is the same
  // after reuse, so a plain pointer could not tell the two uses apart.
  const PooledHandle handle = pool.HandleOf(copy);
  EXPECT_EQ(handle.Get(), &copy);

  pool.Despawn(copy);
  EXPECT_EQ(handle.Get(), nullptr) << "back in the pool";
  GameObject& reused = pool.Spawn(piece);
  ASSERT_EQ(&reused, &copy) << "the same object is handed out again";
  EXPECT_EQ(handle.Get(), nullptr) << "the reused object is another copy";
  // The conversion to bool has to agree with Get(), so callers can test a handle either way.
  EXPECT_FALSE(handle);
  const PooledHandle current = pool.HandleOf(reused);
  EXPECT_EQ(current.Get(), &reused);

  GameObject& stranger = engine.scene.CreateObject("Not pooled");
  // Asking for a handle to an object from outside the pool is allowed and gives an empty one, just
  // like a default-constructed handle.
  EXPECT_EQ(pool.HandleOf(stranger).Get(), nullptr);
  EXPECT_EQ(PooledHandle{}.Get(), nullptr);
}

TEST_F(ObjectPoolTest, AComponentHeldThroughItsCopysHandleReadsNullOnceTheCopyIsBackOrHandedOutAgain) {
  ObjectPool& pool = *ObjectPool::Instance();
  const Prefab piece = Template("Piece");
  GameObject& copy = pool.Spawn(piece);
  // This reference stays usable through the despawn because the pool keeps the object and its
  // components. Only the handle knows that the use has ended.
  Built& part = *copy.GetComponent<Built>();
  const Pooled<Built> held = pool.Hold(part);
  EXPECT_EQ(held.Get(), &part);
  EXPECT_EQ(held.operator->(), &part);

  pool.Despawn(copy);
  EXPECT_EQ(held.Get(), nullptr) << "back in the pool";
  GameObject& reused = pool.Spawn(piece);
  ASSERT_EQ(&reused, &copy) << "the same object is handed out again";
  EXPECT_EQ(held.Get(), nullptr) << "it is someone else's now";
  EXPECT_FALSE(held);
  // Names() compares with the remembered component even after Get() has turned null, so a list can
  // still find and drop a stale entry.
  EXPECT_TRUE(held.Names(&part)) << "still found in a list by what it named";
  EXPECT_EQ(pool.Hold(*reused.GetComponent<Built>()).Get(), &part) << "the new copy's own handle";

  GameObject& stranger = engine.scene.CreateObject("Not pooled");
  EXPECT_EQ(pool.Hold(stranger.AddComponent<Built>()).Get(), nullptr) << "the pool never made it";
  EXPECT_EQ(Pooled<Built>{}.Get(), nullptr);
}

// Moves its object one unit along x each frame, for ever.
Routine Push(GameObject& o) {
  for (;;) {
    o.SetLocalPosition(o.LocalPosition() + glm::vec3(1.0f, 0.0f, 0.0f));
    // Hands control back until the next frame; without it the loop would never return. As the loop
    // has no end, the routine ends only when something stops it.
    co_await WaitNextFrame();
  }
}

struct Animating : Behaviour {};

TEST_F(ObjectPoolTest, DespawnStopsTheRoutinesThatTargetTheCopyAndNoOthers) {
  ObjectPool& pool = *ObjectPool::Instance();
  const Prefab piece = Template("Piece");
  GameObject& copy = pool.Spawn(piece);
  GameObject& other = pool.Spawn(piece);
  GameObject& loose = engine.scene.CreateObject("Loose");
  Animating& owner = engine.scene.CreateObject("Owner").AddComponent<Animating>();
  // The second argument names the object the routine acts on. Despawning that object stops the
  // routine, although it belongs to another object's component.
  owner.StartRoutine(Push(copy), copy);
  owner.StartRoutine(Push(other), other);
  owner.StartRoutine(Push(loose));  // untargeted: only its owner stops it
  auto frame = [&] {
    // The time step has no influence on the distances below, since Push() moves by one unit per
    // frame whatever its length.
    engine.BeginFrame(FrameInput{}, 1.0f / 60.0f);
    engine.Update();
    engine.EndFrame();
  };
  frame();
  // Proves that the routine was running before the despawn; otherwise a copy that stays still
  // afterwards would mean nothing.
  ASSERT_GT(copy.LocalPosition().x, 0.0f);

  pool.Despawn(copy);
  GameObject& reused = pool.Spawn(piece);
  ASSERT_EQ(&reused, &copy);
  // Read after the despawn and before the next frames, so the three frames that follow must add
  // exactly 3. Small whole numbers are exact in a float, so equality is fine.
  const float otherBefore = other.LocalPosition().x;
  const float looseBefore = loose.LocalPosition().x;
  for (int k = 0; k < 3; ++k) frame();
  // Spawning put the copy back at the origin. A surviving routine would have carried it to x = 3.
  EXPECT_EQ(reused.LocalPosition(), glm::vec3(0.0f)) << "the old animation never moves the reused copy";
  EXPECT_EQ(other.LocalPosition().x, otherBefore + 3.0f);
  EXPECT_EQ(loose.LocalPosition().x, looseBefore + 3.0f);
  // Three routines were started and one was stopped with its target, which leaves two on the
  // owner.
  EXPECT_EQ(engine.scene.Routines().CountFor(&owner), 2);
}

TEST_F(ObjectPoolTest, StatsCountCopiesAndCopiesInUsePerTemplate) {
  ObjectPool& pool = *ObjectPool::Instance();
  const Prefab ring = Template("Ring");
  const Prefab piece = Template("Piece");
  GameObject& r1 = pool.Spawn(ring);
  pool.Spawn(piece);
  GameObject& r2 = pool.Spawn(ring);
  pool.Spawn(ring);
  // Three rings are out at this point. Returning two leaves one in use, and the spawn after that
  // makes it two in use out of three built.
  pool.Despawn(r1);
  pool.Despawn(r2);
  pool.Spawn(ring);  // takes one of the two free copies

  const std::vector<ObjectPool::Stats> stats = pool.GetStats();
  // One entry per template. Ring is expected first, as it was spawned first.
  ASSERT_EQ(stats.size(), 2u);
  EXPECT_EQ(stats[0].prefab, "Ring");
  EXPECT_EQ(stats[0].copies, 3);
  EXPECT_EQ(stats[0].inUse, 2);
  EXPECT_EQ(stats[1].prefab, "Piece");
  EXPECT_EQ(stats[1].copies, 1);
  EXPECT_EQ(stats[1].inUse, 1);
}

class PoolerScriptTest : public ObjectPoolTest {};

TEST_F(PoolerScriptTest, FillsWithInactiveCopiesAndHandsOutTheFirstInactiveOne) {
  const Prefab piece = Template("Piece");
  // The pool starts with three copies, may not grow, and fills itself in the constructor.
  NewObjectPoolerScript pooler(piece, 3, false, true);
  ASSERT_EQ(pooler.PooledObjects().size(), 3u);
  for (GameObject* o : pooler.PooledObjects()) EXPECT_FALSE(o->ActiveSelf());

  // Asking does not reserve: until the caller activates the copy, the same one would be handed out
  // again.
  EXPECT_EQ(pooler.GetPooledObject(), pooler.PooledObjects()[0]);
  EXPECT_FALSE(pooler.PooledObjects()[0]->ActiveSelf()) << "activating is the caller's job";
  pooler.PooledObjects()[0]->SetActive(true);
  EXPECT_EQ(pooler.GetPooledObject(), pooler.PooledObjects()[1]);

  // A copy under an inactive parent counts as free.
  GameObject& hidden = engine.scene.CreateObject("Hidden");
  hidden.SetActive(false);
  pooler.PooledObjects()[1]->SetActive(true);
  pooler.PooledObjects()[2]->SetActive(true);
  // The copy is active itself but not in the hierarchy. Copy 1 is active in both senses and is
  // skipped, so the search must look at the effective state.
  pooler.PooledObjects()[2]->SetParent(&hidden, false);
  EXPECT_EQ(pooler.GetPooledObject(), pooler.PooledObjects()[2]);
}

TEST_F(PoolerScriptTest, WhenEveryCopyIsInUseOnlyAGrowingPoolAddsOne) {
  const Prefab piece = Template("Piece");
  for (const bool grow : {false, true}) {
    SCOPED_TRACE(grow ? "growing" : "fixed");
    // Built inside the loop, so each case starts with three copies of its own.
    NewObjectPoolerScript pooler(piece, 3, grow, true);
    for (GameObject* o : pooler.PooledObjects()) o->SetActive(true);
    GameObject* got = pooler.GetPooledObject();
    if (!grow) {
      EXPECT_EQ(got, nullptr);
      EXPECT_EQ(pooler.PooledObjects().size(), 3u);
      continue;
    }
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(pooler.PooledObjects().size(), 4u);
    // The added copy goes to the end, which keeps earlier indices valid, and it comes back
    // inactive like any other.
    EXPECT_EQ(got, pooler.PooledObjects()[3]);
    EXPECT_FALSE(got->ActiveSelf());
  }
}

TEST_F(PoolerScriptTest, EveryFillAppendsAndClearingOnlyDeactivates) {
  const Prefab piece = Template("Piece");
  NewObjectPoolerScript empty(piece, 5, false, false);
  EXPECT_TRUE(empty.PooledObjects().empty());
  empty.populatePooler();
  EXPECT_EQ(empty.PooledObjects().size(), 5u);

  NewObjectPoolerScript pooler(piece, 5, false, true);
  pooler.populatePooler();
  pooler.populatePooler();
  ASSERT_EQ(pooler.PooledObjects().size(), 15u);
  // One fill of 5 for the first pool and three fills of 5 for the second: 5 + 15 = 20 builds.
  EXPECT_EQ(builds, 20);

  // Activates the eight even indices from 0 to 14, so clearing meets active and inactive copies
  // alike.
  for (std::size_t i = 0; i < 15; i += 2) pooler.PooledObjects()[i]->SetActive(true);
  // A copy of the list, so the comparison after clearing is with the earlier contents and not with
  // the list itself.
  const std::vector<GameObject*> copies = pooler.PooledObjects();
  pooler.ClearPooledObject();
  EXPECT_EQ(pooler.PooledObjects(), copies);
  for (GameObject* o : pooler.PooledObjects()) EXPECT_FALSE(o->ActiveSelf());
}

}  // namespace
}  // namespace ovl::test

namespace ovl::test_runs {
namespace {

class Service : public Singleton<Service> {
 public:
  static std::string_view TypeName() { return "Service"; }
};

// A new run may begin before the old one has gone (a test that launches twice): the old run's
// services going away must not shut the new run's down.
TEST(SingletonRunsTest, AnOldRunEndingLateLeavesTheNewRunAlone) {
  // Held by pointers so the test can choose the order of destruction: the first engine has to end
  // after the second has started.
  auto first = std::make_unique<Engine>();
  ASSERT_NE(Service::Instance(), nullptr);
  auto second = std::make_unique<Engine>();
  // Takes the first run's service down while the second engine is current. Unlike Destroy() in a
  // running scene, this must not put the type into the quitting state.
  first.reset();
  EXPECT_FALSE(Service::ApplicationIsQuitting());
  Service* service = Service::Instance();
  ASSERT_NE(service, nullptr);
  // The service has to be a new one in the second scene, not a leftover pointer to the one just
  // destroyed.
  EXPECT_EQ(&service->Owner().GetScene(), &second->scene);
}

}  // namespace
}  // namespace ovl::test_runs
