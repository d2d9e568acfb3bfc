/*
 * Builds the obstacles of one step from a table of numbered patterns and moves them while the step
 * is played. OnInit raises the cruise speed by level, Build fills objList with MoveObjects, and
 * FollowMovingObjects registers them before OnBegin starts the pattern. After that OnFrameUpdate
 * turns frame time into motion steps, and each step looks up the pattern's row and calls its
 * motion function. A slot stays empty when its obstacle could not be created, so the motion code
 * tests for null. DestroyObstacles undoes the build, and a second run finds nothing left to do.
 */
#include "game/stage/StrategyFactory.h"

#include <initializer_list>
#include <random>
#include <span>
#include <utility>

#include "engine/physics/physics.h"
#include "engine/render/mesh_components.h"
#include "engine/scene/scene.h"
#include "game/config/ResManager.h"
#include "game/core/GameContext.h"
#include "game/core/Logger.h"
#include "game/core/Utils.h"
#include "game/stage/StrategyManager.h"

namespace game {
namespace {

// Both ends of the range are included, so a coin row has 1, 2 or 3 coins.
int RandomGoldNum() {
  return std::uniform_int_distribution<int>(1, 3)(Utils::Random());
}

/// Size of the obstacle's own mesh along x and y, times its local scale; zero (with a warning)
/// for an obstacle without a mesh.
glm::vec2 MeshSize(const engine::Object& obj) {
  const auto* filter = obj.getComponent<engine::MeshFilter>();
  if (!filter || !filter->mesh()) {
    Logger::LogWarning("obstacle has no mesh to measure; its size counts as 0", &obj);
    return glm::vec2(0.0f);
  }
  // The scale is applied component by component and rotation plays no part: a mesh 2 high with a y
  // scale of 0.5 counts as 1.
  const glm::vec3 size = filter->mesh()->size() * obj.localScale();
  return {size.x, size.y};
}

}  // namespace

StrategyFactory::StrategyFactory(StrategyManager& manager, int type)
    : StrategyBase(manager), strategyType(type) {
  // The near-miss check asks for the obstacles on every shot; the list never grows after this.
  obstaclesInActive.reserve(MAX_OBSTACLE_NUM);
}

// Covers a strategy that is dropped without OnDestroy; after OnDestroy the slots are already empty
// and this does nothing.
StrategyFactory::~StrategyFactory() {
  DestroyObstacles();
}

// An index outside 0 to 9 gives null just like an empty slot, so a loop driven by a count needs
// one test for both cases.
MoveObject* StrategyFactory::slot(int i) const {
  return i >= 0 && i < MAX_OBSTACLE_NUM ? objList[i].get() : nullptr;
}

// The pattern table: the obstacles of the types that place them from fixed rows (speeds are
// offsets from S), and how every type moves them.
StrategyFactory::PatternRow StrategyFactory::Pattern(int type) {
  using O = Obstacle;
  // With moveDistance at 3, these four leg lengths come to 3, 1.5, 5 and 1 units.
  constexpr float L3 = moveDistance;
  constexpr float L1_5 = moveDistance - 1.5f;
  constexpr float L5 = moveDistance + 2;
  constexpr float L1 = moveDistance - 2;
  const glm::vec3 zero(0.0f);
  // Only a first position for patterns 11 to 14: PlaceBySize moves their objects afterwards,
  // because the final place depends on a mesh that can be measured only once the object exists.
  const glm::vec3 bySize(0.0f, 0.0f, -0.8f);
  // The rows must be static, because the returned PatternRow holds just a span into them and would
  // dangle over local arrays. The values run in the order slot, position, length, speed offset,
  // list entry, then the optional moveRight, moveDown and stopTime.
  static const O t1[] = {{0, leftPos, L3, 0, 0}};
  static const O t2[] = {{0, upPos, L3, 0, 0}};
  static const O t3[] = {{0, leftUpPos, L3, 0, 0}};
  static const O t4[] = {{0, rightUpPos, L3, 0, 0}};
  static const O t5[] = {{0, zero, L3, 0, 0}};
  // The pair is mirrored about the root: slot 0 starts at (1, 0, -1.5), slot 1 at (-1, 0, 1.5)
  // with moveRight off.
  static const O t6[] = {{0, leftPos + glm::vec3(1, 0, 0), L3, 0, 0},
                         {1, rightPos + glm::vec3(-1, 0, 0), L3, 0, 1, false}};
  static const O t7[] = {{0, leftPos + glm::vec3(-1, 0, 1), L3, -0.5f, 0},
                         {1, leftPos + glm::vec3(1, 0, 1), L3, 1, 1}};
  static const O t8[] = {{0, rightUpPos + glm::vec3(-2, 0, 0), L3, 0, 0},
                         {1, leftDownPos + glm::vec3(2, 0, 0), L3, 0, 1, true, false}};
  static const O t9[] = {{0, upPos, L3, 0, 0}, {1, upPos + glm::vec3(0, 2, 0), L3, 0, 1}};
  static const O t10[] = {{0, leftPos, L1_5, 0, 0},
                          {1, leftPos + glm::vec3(0, 0, 1.5f), L1_5, 0, 1}};
  static const O t11[] = {{0, bySize, L3, 0, 0}, {1, bySize, L3, 0, 1}};
  static const O t12[] = {{0, bySize, L3, 0, 0}};
  static const O t15[] = {{0, leftPos, L3, -0.5f, 0},
                          {1, leftPos + glm::vec3(1, 0, 0), L3, 1, 1},
                          {2, upPos + glm::vec3(-1, 0, 0), L3, 0, 2}};
  // Both cars share start, length and speed, so only the later stopTime of the second (0.4 against
  // the default 0.1) keeps them apart.
  static const O t16[] = {{0, leftPos, L5, 1, 0}, {1, leftPos, L5, 1, 1, true, true, 0.4f}};
  static const O t17[] = {{0, leftPos, L3, -1, 0}};
  static const O t18[] = {{0, leftPos, L3, 1, 0}};
  static const O t19[] = {{0, leftUpPos, L3, 0.5f, 0},
                          {1, rightUpPos + glm::vec3(-1, 0, 0), L3, -0.5f, 0},
                          {2, leftDownPos + glm::vec3(1, 0, 0), L3, 0, 1, true, false}};
  static const O t20[] = {{0, leftUpPos, L3, 0.5f, 0},
                          {1, rightDownPos, L3, 0.5f, 0, true, false},
                          {2, rightUpPos + glm::vec3(-1, 0, 0), L3, -0.5f, 0},
                          {3, leftDownPos + glm::vec3(1, 0, 0), L3, 0, 1, true, false}};
  // The cars behind the first read the same entry 1, so even the longest train needs only two
  // entries in the step's list. Their stop times rise by 0.4, which spaces them along the loop.
  static const O t23[] = {{0, leftPos, L5, 1, 0},
                          {1, leftPos, L5, 1, 1, true, true, 0.4f},
                          {2, leftPos, L5, 1, 1, true, true, 0.8f},
                          {3, leftPos, L5, 1, 1, true, true, 1.2f},
                          {4, leftPos, L5, 1, 1, true, true, 1.6f}};
  static const O t52[] = {{0, rightUpPos + glm::vec3(0, -1, -1), L1, -1, 0},
                          {1, leftDownPos + glm::vec3(-1, 1, 1), L1, -1, 1, true, false}};
  static const O t53[] = {{0, leftUpPos + glm::vec3(0, -1, 1), L1, -1, 0},
                          {1, rightDownPos + glm::vec3(-1, 1, -1), L1, -1, 1, true, false}};
  static const O t54[] = {{0, rightUpPos + glm::vec3(0, -1, -1), L1, -1, 0},
                          {1, leftDownPos + glm::vec3(-0.8f, 1, 1), L1, -1, 1, true, false},
                          {2, leftUpPos + glm::vec3(-1.6f, -1, 1), L1, -1, 0},
                          {3, rightDownPos + glm::vec3(-2.2f, 1, -1), L1, -1, 1, true, false}};
  using F = StrategyFactory;
  // Pattern type, its obstacles, and one motion step of them. The trains of the four-leg loop
  // are the first 3, 4 or 5 cars of the longest one.
  static const std::pair<int, PatternRow> kPatterns[] = {
      {1, {t1, [](F& f) { f.Run(0, &MoveObject::MoveH); }}},
      {2, {t2, [](F& f) { f.Run(0, &MoveObject::MoveV); }}},
      {3, {t3, [](F& f) { f.Run(0, &MoveObject::MoveLeftTilt); }}},
      {4, {t4, [](F& f) { f.Run(0, &MoveObject::MoveRightTilt); }}},
      {5,
       {t5,
        [](F& f) {
          // MoveRotateSelfZ takes a bool and so does not fit the parameterless member pointer that
          // Run expects; the null test has to be made here instead.
          if (MoveObject* m = f.slot(0)) m->MoveRotateSelfZ(false);
        }}},
      {6,
       {t6,
        [](F& f) {
          f.RunEach({&MoveObject::MoveH, &MoveObject::MoveH});
        }}},
      {7,
       {t7,
        [](F& f) {
          f.RunEach({&MoveObject::MoveH, &MoveObject::MoveH});
        }}},
      {8,
       {t8,
        [](F& f) {
          f.RunEach({&MoveObject::MoveRightTilt, &MoveObject::MoveRightTilt});
        }}},
      {9,
       {t9,
        [](F& f) {
          f.RunEach({&MoveObject::MoveV, &MoveObject::MoveV});
        }}},
      {10,
       {t10,
        [](F& f) {
          f.RunEach({&MoveObject::MoveH, &MoveObject::MoveH});
        }}},
      {11,
       {t11,
        [](F& f) {
          f.RunEach({&MoveObject::MoveRotateSelfY, &MoveObject::MoveRotateSelfY});
        }}},
      {12, {t12, [](F& f) { f.Run(0, &MoveObject::MoveRotateSelfX); }}},
      {13,
       {t11,
        [](F& f) {
          if (MoveObject* m = f.slot(0)) m->MoveRotateSelfZ(false);
          if (MoveObject* m = f.slot(1)) m->MoveRotateSelfZ(true);
        }}},
      {14,
       {t11,
        [](F& f) {
          f.RunEach({&MoveObject::MoveRotateSelfX, &MoveObject::MoveRotateSelfX2});
        }}},
      {15,
       {t15,
        [](F& f) {
          f.RunEach({&MoveObject::MoveH, &MoveObject::MoveH, &MoveObject::MoveV});
        }}},
      {16, {t16, [](F& f) { f.FourLegLoop(2); }}},
      {17,
       {t17,
        [](F& f) {
          // Both primitives act on slot 0 within one motion step, so the obstacle travels along
          // its leg and turns at the same time.
          f.Run(0, &MoveObject::MoveH);
          f.Run(0, &MoveObject::MoveRotateSelfX);
        }}},
      {18,
       {t18,
        [](F& f) {
          f.Run(0, &MoveObject::MoveH);
          f.Run(0, &MoveObject::MoveRotateSelfY);
        }}},
      {19,
       {t19,
        [](F& f) {
          f.RunEach(
              {&MoveObject::MoveLeftTilt, &MoveObject::MoveRightTilt, &MoveObject::MoveRightTilt});
        }}},
      {20,
       {t20,
        [](F& f) {
          f.RunEach({&MoveObject::MoveLeftTilt, &MoveObject::MoveLeftTilt,
                     &MoveObject::MoveRightTilt, &MoveObject::MoveRightTilt});
        }}},
      {21, {std::span<const O>(t23).first(3), [](F& f) { f.FourLegLoop(3); }}},
      {22, {std::span<const O>(t23).first(4), [](F& f) { f.FourLegLoop(4); }}},
      {23, {t23, [](F& f) { f.FourLegLoop(5); }}},
      {24, {{}, [](F& f) { f.Waves(1); }}},
      {25, {{}, [](F& f) { f.Waves(2); }}},
      {26, {{}, [](F& f) { f.Waves(3); }}},
      {51,
       {{},
        [](F& f) {
          for (int i = 0; i < f.goldNum; ++i)
            if (MoveObject* m = f.slot(i); m && m->allowGo()) m->MoveH();
        }}},
      {52,
       {t52,
        [](F& f) {
          f.RunEach({&MoveObject::MoveRightTilt, &MoveObject::MoveRightTilt});
        }}},
      {53,
       {t53,
        [](F& f) {
          f.RunEach({&MoveObject::MoveLeftTilt, &MoveObject::MoveLeftTilt});
        }}},
      {54,
       {t54,
        [](F& f) {
          f.RunEach({&MoveObject::MoveRightTilt, &MoveObject::MoveRightTilt,
                     &MoveObject::MoveLeftTilt, &MoveObject::MoveLeftTilt});
        }}},
      {55,
       {{},
        [](F& f) {
          for (int i = 0; i < f.goldNum; ++i)
            if (MoveObject* m = f.slot(i); m && m->allowGo()) m->MoveV();
        }}},
  };
  // The static table is built on the first call and reused, so the lookup made in each motion step
  // costs only this scan.
  for (const auto& [id, row] : kPatterns)
    if (id == type) return row;
  // For an unknown type the empty span makes Build place nothing, and the null motion makes Step
  // and goldMove skip the call.
  return {};
}

void StrategyFactory::OnInit(int level, int step) {
  StrategyBase::OnInit(level, step);
  _level = level;
  _step = step;
  // The highest threshold comes first because a level of 45 would pass all four tests. Levels
  // below 11 keep the initial 4. This must precede Build, since Place hands the speed to each
  // motion: level 25 gives 6, and a row offset of -0.5 makes that 5.5.
  if (level >= 41)
    moveSpeed = 8;
  else if (level >= 31)
    moveSpeed = 7;
  else if (level >= 21)
    moveSpeed = 6;
  else if (level >= 11)
    moveSpeed = 5;
  if (_stepData) {
    Build();
    // Has to follow Build, as it walks the filled slots and would register nothing on an empty
    // objList.
    FollowMovingObjects();
  } else
    Logger::LogWarning("level {} step {} has no configuration; pattern {} builds no obstacles",
                       level, step, strategyType);
  OnBegin();
}

void StrategyFactory::Build() {
  switch (strategyType) {
    case 24:
    case 25:
    case 26:
      // Types 24, 25 and 26 hang 1, 2 and 3 pendulums, the same counts their table rows pass to
      // Waves; the two must stay in step.
      BuildPendulums(strategyType - 23);
      return;
    case 51:
      // Legs of 2 units, with the first coin at z = -1.5 + 0.5 = -1.
      BuildCoinRow(moveDistance - 1, leftPos + glm::vec3(0, 0, 0.5f));
      return;
    case 55:
      BuildCoinRow(moveDistance - 2, glm::vec3(0, 0.5f, 0));
      return;
    default:
      break;
  }
  for (const Obstacle& o : Pattern(strategyType).obstacles) Place(o);
  // Runs after the placing loop because it measures the objects that now sit in the slots.
  if (strategyType >= 11 && strategyType <= 14) PlaceBySize();
}

void StrategyFactory::FollowMovingObjects() {
  for (const auto& motion : objList) {
    if (!motion) continue;
    _motionSteps.Follow(motion->getObj());
    _motionSteps.Follow(motion->getWho());
  }
}

// The entry and the slot are separate because several slots may read one entry; slotIndex serves
// only the log messages. Only the upper end of entry is tested, so callers must pass 0 or more.
engine::Object* StrategyFactory::CreateObstacle(int entry, int slotIndex) {
  const auto& list = _stepData->obstacleList;
  if (entry >= static_cast<int>(list.size())) {
    Logger::LogWarning(
        "level {} step {}, pattern {}: slot {} is left empty: the step lists {} obstacles and "
        "the pattern reads entry {}",
        _level, _step, strategyType, slotIndex, list.size(), entry);
    return nullptr;
  }
  const int type = list[entry].obj_type;
  engine::Object* obj = ResManager::GetObstacleSceneObject(type);
  if (!obj)
    Logger::LogWarning(
        "level {} step {}, pattern {}: slot {} is left empty: obstacle type {} has "
        "no template",
        _level, _step, strategyType, slotIndex, type);
  return obj;
}

// Indexes objList with o.slot unchecked, so a new row must keep its slots below MAX_OBSTACLE_NUM;
// the present table reaches 4 and the coin rows 2. The slot is filled only after the object
// exists, so a failed creation leaves it null.
MoveObject* StrategyFactory::Place(const Obstacle& o) {
  engine::Object* obj = CreateObstacle(o.entry, o.slot);
  if (!obj) return nullptr;
  auto& motion = objList[o.slot];
  motion =
      std::make_unique<MoveObject>(o.length, static_cast<float>(moveSpeed) + o.speed, o.position);
  motion->setObjAndPos(*obj, _manager);
  motion->setMoveRight(o.moveRight);
  motion->setMoveDown(o.moveDown);
  motion->setStopTime(o.stopTime);
  return motion.get();
}

void StrategyFactory::PlaceBySize() {
  // The motion keeps (0, 0, −0.8) as its start; only the object is moved.
  auto place = [this](int i, auto position) {
    if (MoveObject* m = slot(i); m && m->getObj()) {
      engine::Object& obj = *m->getObj();
      obj.setLocalPosition(position(MeshSize(obj)));
    }
  };
  switch (strategyType) {
    case 11:
      // With an x size of 2 the two obstacles stand at z = -2.3 and z = 2.3; with a size of 0 they
      // would still be 0.3 from the middle.
      place(0, [](glm::vec2 s) { return glm::vec3(0, 0, -0.3f - s.x); });
      place(1, [](glm::vec2 s) { return glm::vec3(0, 0, s.x + 0.3f); });
      break;
    case 12:
      // A y size of 2 gives z = -0.8, the very start that the motion was given.
      place(0, [](glm::vec2 s) {
        Logger::LogFormat("xSize================{}", s.y);
        return glm::vec3(0, 0, s.y * -2.0f / 5.0f);
      });
      break;
    case 13:
      // Each obstacle is shifted by half its own y size, so two of height 2 stand at z = -1 and z
      // = 1.
      place(0, [](glm::vec2 s) { return glm::vec3(0, 0, -0.5f * s.y); });
      place(1, [](glm::vec2 s) { return glm::vec3(0, 0, 0.5f * s.y); });
      break;
    case 14:
      // As in pattern 13 but 0.1 nearer the middle on both sides: a y size of 2 gives z = -0.9 and
      // z = 0.9.
      place(0, [](glm::vec2 s) { return glm::vec3(0, 0, -0.5f * s.y + 0.1f); });
      if (MoveObject* m = slot(1); m && m->getObj()) {
        // Entry 1 can be read without a length check, because slot 1 of this pattern is filled
        // from entry 1 and is known here to be filled.
        const int type = _stepData->obstacleList[1].obj_type;
        // The products give an x angle of 36 for types 7 and 12, and -335 for type 3, which is 25
        // after a full turn. Other types keep the angle they came with.
        if (type == 7 || type == 12)
          m->getObj()->setLocalEulerAngles(glm::vec3(-1, 0, 0) * -36.0f);
        else if (type == 3)
          m->getObj()->setLocalEulerAngles(glm::vec3(-1, 0, 0) * 335.0f);
      }
      place(1, [](glm::vec2 s) { return glm::vec3(0, 0, 0.5f * s.y - 0.1f); });
      break;
    default:
      break;
  }
}

// Later pendulums start further back, slower and later. At a cruise speed of 4, the one with i = 2
// starts at x = -2 with speed 3 and stop time 0.6.
void StrategyFactory::BuildPendulums(int count) {
  engine::Object* root = _manager.obstacleRoot();
  for (int i = 0; i < count; ++i) {
    engine::Object* obj = CreateObstacle(i, i);
    // Leaving before the pivot is made means no sphere is created for an empty slot; the pendulums
    // after it keep the offsets of their own index.
    if (!obj) continue;
    engine::Object& pivot = engine::createSphere(*obj->scene(), root);
    pivot.setLocalPosition(glm::vec3(0.0f, 2.5f, 0.0f));
    pivots.emplace_back(pivot);
    const float fi = static_cast<float>(i);
    auto& motion = objList[i];
    motion =
        std::make_unique<MoveObject>(moveDistance + 2, static_cast<float>(moveSpeed) - 0.5f * fi,
                                     upPos + glm::vec3(-fi, -1.5f, 0.0f));
    motion->setObjAndPos2(*obj, _manager, pivot, 0.5f * fi);
    motion->setStopTime(0.3f * fi);
  }
}

// The coins are copies of entry 0, set one unit apart toward negative x, each starting 0.02 after
// the one before. goldNum counts the coins wanted, so slots below it may still be empty.
void StrategyFactory::BuildCoinRow(float length, glm::vec3 first) {
  goldNum = RandomGoldNum();
  for (int i = 0; i < goldNum; ++i) {
    const float fi = static_cast<float>(i);
    Place({i, first + glm::vec3(-fi, 0.0f, 0.0f), length, 0.0f, 0, true, true, 0.02f * fi});
  }
}

// The result points to a member that is cleared and refilled on each call, so a caller should not
// rely on its contents after asking again.
const std::vector<engine::Handle<engine::Object>>* StrategyFactory::getAllObstacles() {
  obstaclesInActive.clear();
  for (const auto& motion : objList)
    if (motion && motion->getObj()) obstaclesInActive.emplace_back(motion->getObj());
  return &obstaclesInActive;
}

// Unlike slot(), this does not check the index, so callers must stay within the array; an empty
// slot is skipped.
void StrategyFactory::Run(int i, void (MoveObject::*primitive)()) {
  if (MoveObject* m = objList[i].get()) (m->*primitive)();
}

void StrategyFactory::OnFrameUpdate(int time, int delta) {
  // Time that passes while the pattern is stopped never reaches _motionSteps, so the obstacles do
  // not leap ahead to catch up when they move again.
  if (!_isMoving) return;
  const float frame = GameContext::scene ? GameContext::scene->clock().deltaTime : 0.0f;
  _motionSteps.Advance(frame, [this, time, delta] { Step(time, delta); });
}

void StrategyFactory::Step(int time, int delta) {
  // This test and the opposite one in goldMove split the types at 51, so a pattern's motion runs
  // once per step. Without it the coins would be moved twice.
  if (strategyType < kFirstGoldPattern)
    if (const auto motion = Pattern(strategyType).motion) motion(*this);
  goldMove(time, delta);
}

void StrategyFactory::RunEach(std::initializer_list<void (MoveObject::*)()> primitives) {
  int i = 0;
  for (const auto primitive : primitives) Run(i++, primitive);
}

void StrategyFactory::Waves(int count) {
  for (int i = 0; i < count; ++i)
    if (MoveObject* m = slot(i); m && m->allowGo()) m->wave();
}

void StrategyFactory::FourLegLoop(int count) {
  // The phases run one after another in the same frame: a slot that finishes a phase makes the
  // first move of the next one at once, and one that finishes the last restarts at phase 0.
  constexpr float kLegEnd = 2.9f;
  // Moves first and tests afterwards, so a leg ends on the move that reaches 2.9, short of the
  // length of 5 that the looping patterns have in the table.
  auto leg = [](MoveObject& m, void (MoveObject::*primitive)()) {
    (m.*primitive)();
    if (m.getAccudis() >= kLegEnd) {
      m.nextStep();
      m.resetMove();
    }
  };
  for (int i = 0; i < count; ++i) {
    MoveObject* m = slot(i);
    if (!m || !m->allowGo()) continue;
    // The phase is read anew before each test instead of through an else chain, which is what lets
    // a slot pass on to its next phase within the same call. The restart comes last, so a slot set
    // back to phase 0 makes its MoveF in the next motion step.
    if (m->MoveStep() == 0) leg(*m, &MoveObject::MoveF);
    if (m->MoveStep() == 1) leg(*m, &MoveObject::MoveH);
    if (m->MoveStep() == 2) leg(*m, &MoveObject::MoveB);
    if (m->MoveStep() == 3) leg(*m, &MoveObject::MoveH);
    if (m->MoveStep() == 4) m->MoveStep(0);
  }
}

void StrategyFactory::goldMove(int, int) {
  if (strategyType >= kFirstGoldPattern)
    if (const auto motion = Pattern(strategyType).motion) motion(*this);
}

void StrategyFactory::OnDestroy() {
  DestroyObstacles();
}

// The scene object is destroyed before its motion is reset, because the motion is what leads to
// it. An object already gone or outside a scene is passed over, while its slot is emptied all the
// same.
void StrategyFactory::DestroyObstacles() {
  for (auto& motion : objList) {
    if (!motion) continue;
    if (engine::Object* obj = motion->getObj(); obj && obj->scene()) obj->scene()->destroy(*obj);
    motion.reset();
  }
  // The pivots hang the pendulums; they go with them rather than pile up under the root.
  for (auto& pivot : pivots)
    if (engine::Object* p = pivot.get(); p && p->scene()) p->scene()->destroy(*p);
  pivots.clear();
}

}  // namespace game
