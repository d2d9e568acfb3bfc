/*
 * Checks generated shapes, MeshBuilder and the Mesh constructor by reading the finished vertex
 * data, without drawing anything. The solid shapes run through two parameterised tests that share
 * one table of shapes and expected bounds; flat shapes, reuse of generated meshes and replacement
 * of bad parameters have tests of their own. Where messages matter, a LogCapture is created before
 * the call being checked and its lines are counted afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/geometry/mesh.h"
#include "engine/geometry/primitives.h"
#include "engine/log/log.h"
#include "tests/support/log_capture.h"

namespace engine {
namespace {

// Collects warnings and errors while alive.
using test_support::LogCapture;

struct PrimitiveCase {
  const char* name;
  Shape shape;
  glm::vec3 boundsMin;
  glm::vec3 boundsMax;
};

class PrimitiveTest : public testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveTest, HasTheBoundsOfItsParameters) {
  const auto mesh = primitives::get(GetParam().shape);
  ASSERT_FALSE(mesh->empty());
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(mesh->boundsMin()[axis], GetParam().boundsMin[axis], 1e-5f) << axis;
    EXPECT_NEAR(mesh->boundsMax()[axis], GetParam().boundsMax[axis], 1e-5f) << axis;
  }
}

// The winding, the normals and the inside/outside sense must all agree, or lighting and face
// culling go wrong in ways that are hard to see in a headless run.
TEST_P(PrimitiveTest, WindsEveryTriangleTowardsItsUnitNormalsPointingOutwards) {
  const auto mesh = primitives::get(GetParam().shape);
  const auto& p = mesh->positions();
  const auto& n = mesh->normals();
  ASSERT_EQ(n.size(), p.size());
  ASSERT_EQ(mesh->uvs().size(), p.size());
  for (const glm::vec3& normal : n) ASSERT_NEAR(glm::length(normal), 1.0f, 1e-4f);
  const auto& index = mesh->indices();
  for (std::size_t t = 0; t < index.size(); t += 3) {
    const glm::vec3 a = p[index[t]], b = p[index[t + 1]], c = p[index[t + 2]];
    // The cross product points to the side from which a, b, c run counter-clockwise, and its
    // length is twice the triangle's area, so zero length means the corners coincide or lie on one
    // line.
    const glm::vec3 face = glm::cross(b - a, c - a);
    ASSERT_GT(glm::length(face), 0.0f) << "triangle " << t / 3 << " has no area";
    const glm::vec3 middle = (a + b + c) / 3.0f;
    for (std::size_t k = 0; k < 3; ++k)
      ASSERT_GT(glm::dot(face, n[index[t + k]]), 0.0f) << "triangle " << t / 3;
    // Outwards is taken as away from the centre of the bounds. That works because these shapes are
    // convex and contain that centre; a ring or a hollow shape would need another check.
    ASSERT_GT(glm::dot(face, middle - mesh->center()), 0.0f) << "triangle " << t / 3;
  }
}

// The bounds follow from the sizes: the disc reaches 2 out from its axis and half of 0.2 up and
// down. A capsule's height includes its caps, so height 3 ends at ±1.5, and roundCapsule with
// height 1 and radius 0.5 is a ball. The lambda turns the name field into the test name, so names
// must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PrimitiveTest,
    testing::Values(
        PrimitiveCase{"box", BoxShape{{2, 1, 4}}, {-1, -0.5f, -2}, {1, 0.5f, 2}},
        PrimitiveCase{"sphere", SphereShape{}, glm::vec3(-0.5f), glm::vec3(0.5f)},
        PrimitiveCase{"coarseSphere", SphereShape{3, 2, 4}, glm::vec3(-1.5f), glm::vec3(1.5f)},
        PrimitiveCase{"cylinder", CylinderShape{}, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
        PrimitiveCase{"disc", DiscShape{2, 0.2f, 16}, {-2, -0.1f, -2}, {2, 0.1f, 2}},
        PrimitiveCase{"capsule", CapsuleShape{0.5f, 3}, {-0.5f, -1.5f, -0.5f}, {0.5f, 1.5f, 0.5f}},
        PrimitiveCase{"roundCapsule", CapsuleShape{0.5f, 1, 1, 4}, glm::vec3(-0.5f),
                      glm::vec3(0.5f)}),
    [](const auto& shape) { return std::string(shape.param.name); });

TEST(Primitives, FlatShapesFaceTheirDocumentedSide) {
  const auto quad = primitives::quad({2, 1});
  const auto plane = primitives::plane({3, 3});
  EXPECT_EQ(quad->normals().front(), glm::vec3(0, 0, -1));
  EXPECT_EQ(quad->size(), glm::vec3(2, 1, 0));
  EXPECT_EQ(plane->normals().front(), glm::vec3(0, 1, 0));
  EXPECT_EQ(plane->size(), glm::vec3(3, 0, 3));
  for (const auto& mesh : {quad, plane}) {
    const auto& p = mesh->positions();
    const auto& i = mesh->indices();
    const glm::vec3 face = glm::cross(p[i[1]] - p[i[0]], p[i[2]] - p[i[0]]);
    EXPECT_GT(glm::dot(face, mesh->normals().front()), 0.0f);
  }
}

TEST(Primitives, AreGeneratedOncePerParameterSet) {
  // This compares the returned handles, so equal parameters must give the very same mesh, not a
  // matching copy.
  EXPECT_EQ(primitives::sphere(), primitives::sphere());
  EXPECT_EQ(primitives::box({1, 2, 3}), primitives::box({1, 2, 3}));
  EXPECT_NE(primitives::box({1, 2, 3}), primitives::box({3, 2, 1}));
  EXPECT_NE(primitives::get(CylinderShape{}), primitives::get(DiscShape{}));
}

TEST(Primitives, ReplaceUnusableParametersAndSayWhy) {
  LogCapture log;
  // Two bad box sides here and two bad sphere counts below make the four expected log lines. The
  // bad sides become 1 while the usable 2 is kept.
  const auto box = primitives::box({-1, 2, 0});
  EXPECT_EQ(box->size(), glm::vec3(1, 2, 1));
  const auto sphere = primitives::sphere({.diameter = 2, .rings = 0, .segments = 100000});
  EXPECT_EQ(sphere->size(), glm::vec3(2));
  EXPECT_EQ(log.lines.size(), 4u);
}

TEST(MeshBuilder, GivesEachTriangleTheNormalOfItsPlane) {
  MeshBuilder builder;
  builder.addTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  // Corners are not shared between triangles, hence six vertices for two of them. This normal is
  // (0, 0, 1) × (1, 0, 0) = (0, 1, 0).
  builder.addTriangle({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
  const auto mesh = builder.build();
  ASSERT_EQ(mesh->vertexCount(), 6u);
  for (std::size_t v = 0; v < 3; ++v) EXPECT_EQ(mesh->normals()[v], glm::vec3(0, 0, 1));
  for (std::size_t v = 3; v < 6; ++v) EXPECT_EQ(mesh->normals()[v], glm::vec3(0, 1, 0));
  EXPECT_EQ(mesh->boundsMin(), glm::vec3(0));
  EXPECT_EQ(mesh->boundsMax(), glm::vec3(1));
  EXPECT_FALSE(mesh->hasColors());
}

TEST(MeshBuilder, LeavesOutTrianglesWithoutArea) {
  MeshBuilder builder;
  builder.addTriangle({0, 0, 0}, {1, 1, 1}, {2, 2, 2});
  builder.addQuad({0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0});
  // The last two corners coincide, so one half of this quad has no area while the other still
  // counts.
  builder.addQuad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0});
  const auto mesh = builder.build();
  EXPECT_EQ(mesh->triangleCount(), 1u);
  EXPECT_EQ(mesh->normals()[mesh->indices()[0]], glm::vec3(0, 0, 1));
}

TEST(MeshBuilder, ColoursVerticesFromTheFirstColourOnAndStartsAfreshAfterBuilding) {
  MeshBuilder builder;
  builder.addTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  // The halves of a quad share two corners, so it adds four vertices to the first three. Those
  // three came before setColor and are filled in as white.
  builder.setColor({1, 0, 0, 1}).addQuad({0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1});
  const auto colored = builder.build();
  ASSERT_TRUE(colored->hasColors());
  ASSERT_EQ(colored->colors().size(), 7u);
  EXPECT_EQ(colored->colors()[0], glm::vec4(1));
  EXPECT_EQ(colored->colors()[6], glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(colored->triangleCount(), 3u);

  builder.addTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  const auto plain = builder.build();
  EXPECT_FALSE(plain->hasColors());
  EXPECT_EQ(plain->triangleCount(), 1u);
}

TEST(Mesh, RejectsDataThatDoesNotFitTogether) {
  struct Case {
    const char* what;
    MeshData data;
  };
  const std::vector<glm::vec3> three{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const std::vector<Case> cases{
      {"normals missing", {three, {}, {}, {}, {0, 1, 2}}},
      {"uvs short", {three, three, {{0, 0}}, {}, {0, 1, 2}}},
      {"colours short", {three, three, {}, {{1, 1, 1, 1}}, {0, 1, 2}}},
      {"half a triangle", {three, three, {}, {}, {0, 1}}},
      {"index out of range", {three, three, {}, {}, {0, 1, 3}}},
  };
  for (const auto& c : cases) {
    LogCapture log;
    // A misfit empties the whole mesh and logs once. Index 3 is out of range because three
    // vertices end at index 2.
    const Mesh mesh(c.data);
    EXPECT_TRUE(mesh.empty()) << c.what;
    EXPECT_EQ(mesh.vertexCount(), 0u) << c.what;
    EXPECT_EQ(log.lines.size(), 1u) << c.what;
  }
}

}  // namespace
}  // namespace engine
