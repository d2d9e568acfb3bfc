/*
 * Checks loading by path, template copies, asynchronous requests, scene files and JSON value
 * reading, mostly against fixture files on disk. Each fixture test gets a fresh Resources and
 * three component kinds: one builds a Marker and counts its reads, one reports failure by
 * returning false, and one can throw. The read count tells a cached template from one that was
 * read again, while the awake count in a Marker tells a live object from an inert prototype.
 * Failures are seen as a null or false result together with lines caught by an ErrorLog, which
 * must exist before the call it watches.
 */
#include "engine/resources/resources.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/log/log.h"
#include "engine/resources/json_values.h"
#include "engine/resources/template.h"
#include "engine/scene/scene.h"

namespace engine {
namespace {

// The two numbers have different sources: value is filled in by the reader from the template file,
// while awakes rises only when a scene wakes the behaviour.
class Marker : public Cloneable<Marker, Behaviour> {
 public:
  int value = 0;
  int awakes = 0;

 protected:
  void onAwake() override { ++awakes; }
};

// Kept outside the fixture because the component readers capture nothing; the fixture sets it back
// to zero for each test.
int markerReads = 0;

// Collects the log's error lines while it lives.
class ErrorLog {
 public:
  // The sink captures this, so the object has to stay where it was built. Each line arrives as a
  // view and is copied into a string to outlast the call.
  ErrorLog() {
    log::setSink([this](log::Severity severity, std::string_view line) {
      if (severity == log::Severity::Error) lines.emplace_back(line);
    });
  }
  // Clears the sink instead of restoring an earlier one, so two of these must not overlap: the end
  // of the inner one would leave the outer one deaf.
  ~ErrorLog() { log::setSink({}); }
  bool mentions(std::string_view part) const {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  // Both parts have to stand in the same line; two separate errors with one part each do not
  // count.
  bool lineMentions(std::string_view first, std::string_view second) const {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(first) != std::string::npos && l.find(second) != std::string::npos;
    });
  }
  std::vector<std::string> lines;
};

class ResourcesTest : public ::testing::Test {
 protected:
  // Runs once per test, so a process that runs several tests adds the same kind names again, and
  // add has to accept a name it already knows.
  ResourcesTest() : resources(VELTRAP_FIXTURES) {
    registerTemplates(resources);
    markerReads = 0;
    component_kinds::add("Marker",
                         [](Object& object, const nlohmann::json& data, const ReadContext&) {
                           ++markerReads;
                           // A file that gives no value yields 0, so the tests expect non-zero
                           // numbers to prove that the data was read.
                           object.addComponent<Marker>().value = json::integer(data, "value", 0);
                           return true;
                         });
    component_kinds::add("Failing",
                         [](Object&, const nlohmann::json&, const ReadContext&) { return false; });
    // Data without "speed" makes at() throw, and a value that is no number makes get() throw, so
    // this kind fails by exception where the one above fails by its result.
    component_kinds::add("Throwing", [](Object&, const nlohmann::json& data, const ReadContext&) {
      return data.at("speed").get<float>() > 0.0f;
    });
  }

  Resources resources;
};

// The asset keeps the path as it was asked for, without an ending, and the text is the file's
// content down to its final newline.
TEST_F(ResourcesTest, TextIsFoundByItsPathWithoutTheEndingJsonBeforeTxt) {
  auto gun = resources.load<TextAsset>("Config/gun");
  ASSERT_NE(gun, nullptr);
  EXPECT_EQ(gun->path, "Config/gun");
  EXPECT_NE(gun->text.find("\"rate\": 3"), std::string::npos);
  auto readme = resources.load<TextAsset>("Notes/readme");
  ASSERT_NE(readme, nullptr);
  EXPECT_EQ(readme->text, "plain words\n");
}

// A kind local to this test, so no loader can know it and loading fails even where a file exists
// at the path.
struct Sprite : Asset {};

// The four cases are a template asked for where text lies, text asked for where a template lies, a
// path with no file, and a kind with no loader.
TEST_F(ResourcesTest, TheWrongKindOrAMissingFileGivesNullAndAnError) {
  struct Case {
    std::type_index kind;
    const char* path;
  };
  const Case cases[] = {
      {typeid(Template), "Config/gun"},
      {typeid(TextAsset), "Prefabs/Bullet"},
      {typeid(TextAsset), "Config/none"},
      {typeid(Sprite), "Config/gun"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind.name() << " at " << c.path);
    // A new log for each case lets the count of exactly one line start from zero.
    ErrorLog errors;
    EXPECT_EQ(resources.load(c.path, c.kind), nullptr);
    EXPECT_EQ(errors.lines.size(), 1u);
    EXPECT_TRUE(errors.mentions(c.path));
  }
}

TEST_F(ResourcesTest, TemplatesLoadOnceAndInstantiateIndependentCopies) {
  auto bullet = resources.load<Template>("Prefabs/Bullet");
  ASSERT_NE(bullet, nullptr);
  // The same pointer comes back, so the second load is answered from the cache and the prototype
  // is shared by all who load it.
  EXPECT_EQ(resources.load<Template>("Prefabs/Bullet"), bullet);
  EXPECT_EQ(markerReads, 2) << "read once: the root's marker and the trail's";

  const Object& prototype = bullet->root();
  EXPECT_EQ(prototype.name(), "Bullet");
  EXPECT_EQ(prototype.tag(), "Bullet");
  EXPECT_EQ(prototype.localPosition(), glm::vec3(1, 2, 3));
  // The angle is compared with a tolerance since it goes through a quaternion and back, unlike
  // position and scale, which are compared exactly.
  EXPECT_NEAR(prototype.localEulerAngles().y, 90.0f, 1e-3f);
  EXPECT_EQ(prototype.localScale(), glm::vec3(2));
  ASSERT_NE(prototype.findPath("Trail"), nullptr);
  EXPECT_FALSE(prototype.findPath("Trail")->activeSelf());

  Scene scene;
  Object& first = scene.instantiate(prototype);
  Object& second = scene.instantiate(prototype);
  // Changes one copy in its component and in its child, then checks that neither the other copy
  // nor the prototype followed.
  first.getComponent<Marker>()->value = 99;
  first.findPath("Trail")->setName("Smoke");
  EXPECT_EQ(second.getComponent<Marker>()->value, 7);
  EXPECT_NE(second.findPath("Trail"), nullptr);
  EXPECT_EQ(prototype.getComponent<Marker>()->value, 7);
  EXPECT_EQ(first.getComponent<Marker>()->awakes, 1);
  EXPECT_EQ(prototype.getComponent<Marker>()->awakes, 0) << "the prototype stays inert";
  EXPECT_EQ(second.findPath("Trail")->getComponent<Marker>()->awakes, 0) << "trail inactive";
}

TEST_F(ResourcesTest, ReleasingUnusedLetsGoOnlyOfWhatNothingElseHolds) {
  auto held = resources.load<Template>("Prefabs/Bullet");
  ASSERT_NE(held, nullptr);
  // The result is dropped here, so after this line only the cache keeps this template, while held
  // still keeps the bullet.
  resources.load<Template>("Prefabs/Odd");
  // Taken after both loads, so any later rise means that a file was read again: none for the
  // bullet, at least one for the odd template.
  const int reads = markerReads;
  EXPECT_EQ(resources.releaseUnused(), 1u) << "the odd one, which nothing holds";
  EXPECT_EQ(resources.load<Template>("Prefabs/Bullet"), held);
  EXPECT_EQ(markerReads, reads) << "the bullet stayed cached";
  EXPECT_NE(resources.load<Template>("Prefabs/Odd"), nullptr) << "and the odd one loads again";
  EXPECT_GT(markerReads, reads);
}

// The first child puts its own name and position over the template's and takes tag, scale, marker
// and trail from it; the second overrides neither name nor position.
TEST_F(ResourcesTest, NestedTemplateChildrenAreCopiesWithTheirOwnMembersOnTop) {
  auto shell = resources.load<Template>("Prefabs/Shell");
  ASSERT_NE(shell, nullptr);
  const Object& root = shell->root();
  ASSERT_EQ(root.childCount(), 2u);
  const Object& inner = *root.child(0);
  EXPECT_EQ(inner.name(), "Inner");
  EXPECT_EQ(inner.tag(), "Bullet");
  EXPECT_EQ(inner.localPosition(), glm::vec3(0, 0, 5));
  EXPECT_EQ(inner.localScale(), glm::vec3(2));
  EXPECT_EQ(inner.getComponent<Marker>()->value, 7);
  EXPECT_NE(inner.findPath("Trail"), nullptr);
  EXPECT_EQ(root.child(1)->name(), "Bullet");
  EXPECT_EQ(root.child(1)->localPosition(), glm::vec3(1, 2, 3));
  // One bullet holds two markers, so reading the file for each of the two children would have
  // given 4; both are copies of one cached template.
  EXPECT_EQ(markerReads, 2) << "the nested template was read once";
}

// Only the unknown component is left out: the marker's value and the child show that the rest of
// the file was still used.
TEST_F(ResourcesTest, AnUnknownComponentKindIsLoggedNamingTheFileAndTheObjectIsStillBuilt) {
  ErrorLog errors;
  auto odd = resources.load<Template>("Prefabs/Odd");
  ASSERT_NE(odd, nullptr);
  EXPECT_TRUE(errors.lineMentions("Prefabs/Odd.object.json", "Wobble"));
  EXPECT_EQ(odd->root().getComponent<Marker>()->value, 2);
  EXPECT_NE(odd->root().findPath("Kept"), nullptr);
}

TEST_F(ResourcesTest, AFileThatIsNoObjectLogsAnErrorAndGivesNull) {
  for (const char* path : {"Prefabs/Broken", "Prefabs/List"}) {
    SCOPED_TRACE(path);
    ErrorLog errors;
    EXPECT_EQ(resources.load<Template>(path), nullptr);
    EXPECT_TRUE(errors.mentions(std::string(path) + ".object.json"));
  }
}

// The reference back to the file is dropped, which leaves no children, and the outer load still
// succeeds.
TEST_F(ResourcesTest, ATemplateThatIncludesItselfIsLoggedInsteadOfLoadingForever) {
  ErrorLog errors;
  auto loop = resources.load<Template>("Prefabs/Loop");
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->root().childCount(), 0u);
  EXPECT_TRUE(errors.lineMentions("Prefabs/Loop.object.json", "refers back to itself"));
}

TEST_F(ResourcesTest, BadValuesAndFailingReadersAreLoggedAndTheObjectIsStillBuilt) {
  ErrorLog errors;
  auto bad = resources.load<Template>("Prefabs/BadData");
  ASSERT_NE(bad, nullptr);
  // glm's quaternion constructor takes w first, so this is the identity rotation, which stands in
  // when the file's quaternion cannot be used.
  EXPECT_EQ(bad->root().localRotation(), glm::quat(1, 0, 0, 0));
  EXPECT_EQ(bad->root().getComponent<Marker>()->value, 4);
  for (const char* part : {"quaternion", "Throwing", "Failing"}) {
    SCOPED_TRACE(part);
    EXPECT_TRUE(errors.lineMentions("Prefabs/BadData.object.json", part));
  }
}

TEST_F(ResourcesTest, AsyncLoadsCompleteOnlyOnALaterPump) {
  ErrorLog errors;
  auto text = resources.loadAsync<TextAsset>("Config/gun");
  auto bullet = resources.loadAsync<Template>("Prefabs/Bullet");
  auto missing = resources.loadAsync<TextAsset>("Config/none");
  EXPECT_FALSE(text->isDone());
  EXPECT_EQ(text->asset(), nullptr);
  // No reader has run so far, so a request does its work inside pump and not when it is made.
  EXPECT_EQ(markerReads, 0) << "nothing is read before the pump";

  resources.pump();
  ASSERT_TRUE(text->isDone());
  ASSERT_NE(text->as<TextAsset>(), nullptr);
  EXPECT_EQ(text->as<TextAsset>()->path, "Config/gun");
  // The asynchronous and the direct load share one cache, so both give the same template.
  EXPECT_EQ(bullet->as<Template>(), resources.load<Template>("Prefabs/Bullet"));
  // Done does not mean loaded: a failed request also finishes, with a null asset, so callers have
  // to check both.
  EXPECT_TRUE(missing->isDone());
  EXPECT_EQ(missing->asset(), nullptr);
  EXPECT_TRUE(errors.mentions("Config/none"));
}

TEST(ResourcesInPlaceOfAFile, AFolderOrAnUnreadableFileIsAnErrorThatSaysSoNotACrash) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("veltrap_folder_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "Config" / "gun.json");
  std::filesystem::create_directories(root / "Prefabs" / "Bullet.object.json");
  // This file would satisfy the load if the search went on to the second ending; the folder found
  // under the first has to stop it.
  std::ofstream(root / "Config" / "gun.txt") << "a file that is not looked at";
  Resources resources(root.string());
  registerTemplates(resources);
  ErrorLog errors;

  EXPECT_EQ(resources.load<TextAsset>("Config/gun"), nullptr)
      << "a folder where the first ending is tried stops the load";
  EXPECT_EQ(resources.lastError(), "'Config/gun.json' is a folder, not a file");
  EXPECT_TRUE(errors.mentions("'Config/gun.json' is a folder"));
  // For an asynchronous load the message is read from the request itself, not from lastError.
  auto request = resources.loadAsync<Template>("Prefabs/Bullet");
  resources.pump();
  EXPECT_EQ(request->asset(), nullptr);
  EXPECT_EQ(request->error(), "'Prefabs/Bullet.object.json' is a folder, not a file");
  EXPECT_EQ(resources.load<TextAsset>("Config/none"), nullptr);
  EXPECT_NE(resources.lastError().find("'Config/none' is missing"), std::string::npos);
  // A socket is a file no one can open for reading, whatever their rights.
  const std::string socketPath = (root / "Config" / "level.json").string();
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies at most one byte less than the array holds; the struct was zeroed, so the path stays
  // terminated.
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  // Binding is what creates the socket's entry on disk, so it has to come before the load.
  ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(resources.load<TextAsset>("Config/level"), nullptr);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the system's reason after it open.
  EXPECT_EQ(resources.lastError().rfind("'Config/level.json' cannot be read: ", 0), 0u)
      << resources.lastError();
  ::close(socket);
  Scene scene;
  std::filesystem::create_directories(root / "Scenes" / "Main.scene.json");
  EXPECT_FALSE(loadScene(scene, resources, "Scenes/Main"));
  EXPECT_TRUE(errors.mentions("'Scenes/Main.scene.json' is a folder"));
  std::filesystem::remove_all(root);
}

TEST_F(ResourcesTest, LoadSceneReplacesTheObjectsThatDoNotPersist) {
  Scene scene;
  scene.createObject("Old");
  scene.createObject("Keeper").setPersistent(true);
  {
    // The scope ends this log before the loop below creates its own. The missing prefab is logged,
    // yet the scene as a whole loads.
    ErrorLog errors;
    ASSERT_TRUE(loadScene(scene, resources, "Scenes/Level"));
    EXPECT_TRUE(errors.lineMentions("Scenes/Level.scene.json", "Prefabs/Missing"));
  }
  EXPECT_EQ(scene.find("Old"), nullptr);
  EXPECT_NE(scene.find("Keeper"), nullptr);
  EXPECT_EQ(scene.findWithTag("Floor"), scene.find("Ground"));
  Object* bullet = scene.find("FirstBullet");
  ASSERT_NE(bullet, nullptr);
  EXPECT_EQ(bullet->getComponent<Marker>()->awakes, 1);
  EXPECT_EQ(scene.rootCount(), 3u);

  for (const char* path : {"Scenes/Broken", "Scenes/None"}) {
    SCOPED_TRACE(path);
    ErrorLog errors;
    // The scene file has to be read successfully before any object is removed, or a failed load
    // would leave the scene emptied.
    EXPECT_FALSE(loadScene(scene, resources, path));
    EXPECT_TRUE(errors.mentions(std::string(path) + ".scene.json"));
    EXPECT_EQ(scene.rootCount(), 3u) << "a scene that cannot be read changes nothing";
  }
}

TEST(JsonValues, ColoursAndVectorsReadTheirFormsOrFallBack) {
  const auto data = nlohmann::json::parse(R"({
    "hex": "#ff000080", "short": "#00ff00", "bad": "#gg0000", "rgb": [1, 0.5, 0],
    "one": 2, "pair": [1, "x", 3], "huge": 1e300, "count": 12.0
  })");
  const glm::vec4 fallback(0.25f);
  struct Case {
    const char* key;
    glm::vec4 colour;
  };
  // The last two of eight hex digits are alpha, and 80 is 128 of 255. Six digits or three array
  // numbers give alpha 1, and one bad digit rejects the whole colour.
  const Case colours[] = {{"hex", {1, 0, 0, 128.0f / 255.0f}},
                          {"short", {0, 1, 0, 1}},
                          {"bad", fallback},
                          {"rgb", {1, 0.5f, 0, 1}},
                          {"absent", fallback}};
  for (const auto& c : colours) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(json::color(data, c.key, fallback), c.colour);
  }
  // A single number fills all three components, while one wrong element in an array discards the
  // whole array, not just that element.
  EXPECT_EQ(json::vec3(data, "one", glm::vec3(0)), glm::vec3(2));
  EXPECT_EQ(json::vec3(data, "pair", glm::vec3(7)), glm::vec3(7));
  EXPECT_EQ(json::number(data, "huge", 1.5f), 1.5f) << "too big for a float";
  EXPECT_EQ(json::integer(data, "huge", 3), 3) << "too big for an int";
  // 12.0 is stored as a floating-point number but has no fraction, so it is accepted as an
  // integer.
  EXPECT_EQ(json::integer(data, "count", 3), 12);
}

}  // namespace
}  // namespace engine
