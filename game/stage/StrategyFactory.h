#pragma once
/// The obstacle patterns: the one concrete strategy. Its pattern type (a step's
/// obstacle_strategy) decides which obstacles of the step's list it builds, where each starts
/// (local to the step's obstacle root: x along the track, y up, z across), how long its legs are,
/// how fast it moves and when it may start, and which motion primitives move it every motion step.
///
/// Types 1–26 are normal patterns, 51–55 coin patterns; any other type builds nothing and still
/// begins. An obstacle that the step's list does not give, or whose type has no template, is left
/// out with a warning and its slot stays empty.

#include <array>
#include <initializer_list>
#include <memory>
#include <span>

#include "game/stage/MotionSteps.h"
#include "game/stage/MoveObject.h"
#include "game/stage/StrategyBase.h"

namespace game {

class StrategyFactory : public StrategyBase {
 public:
  /// Slots of a pattern: the most obstacles it can move.
  static constexpr int MAX_OBSTACLE_NUM = 10;

  /// A pattern of type `type` owned by `manager`, with every slot empty.
  StrategyFactory(StrategyManager& manager, int type);
  /// Destroys whatever obstacles are still in the scene.
  ~StrategyFactory() override;

  /// Builds the obstacles of the pattern under the stage flow's obstacle root and begins.
  void OnInit(int level, int step) override;
  /// The scene object of every filled slot, in slot order.
  const std::vector<engine::Handle<engine::Object>>* getAllObstacles() override;
  /// While moving, advances the obstacles by the frame's length in motion steps of 1/60 s
  /// (MotionSteps); the arguments are not used.
  void OnFrameUpdate(int time, int delta) override;
  /// Destroys the obstacles (and the pendulums' pivots) and empties every slot.
  void OnDestroy() override;

  /// The pattern type.
  int StrategyType() const { return strategyType; }
  /// Cruise speed S of the pattern after the level raise, units per second.
  int MoveSpeed() const { return moveSpeed; }
  /// Coins of the coin rows (types 51 and 55), 1 to 3.
  int GoldNum() const { return goldNum; }
  /// The motion of slot `i`, or null when the slot is empty.
  MoveObject* slot(int i) const;

 private:
  /// One obstacle of a row of the pattern table.
  struct Obstacle {
    int slot;
    /// Local to the step's obstacle root.
    glm::vec3 position;
    /// Leg length, units.
    float length;
    /// Added to S, units per second.
    float speed;
    /// Index into the step's obstacle list.
    int entry;
    bool moveRight = true;
    bool moveDown = true;
    float stopTime = 0.1f;
  };

  /// One row of the pattern table: where a pattern's obstacles stand and how they move.
  struct PatternRow {
    /// Empty for a pattern that places its obstacles another way (by size, pendulums, coins).
    std::span<const Obstacle> obstacles;
    /// One motion step of the pattern's obstacles; null: they stand still.
    void (*motion)(StrategyFactory&) = nullptr;
  };
  /// The row of pattern `type`; an empty one for a type the table does not hold.
  static PatternRow Pattern(int type);
  /// The first pattern of the bonus levels' coins; their motion runs in goldMove.
  static constexpr int kFirstGoldPattern = 51;
  void Build();
  /// A new obstacle from entry `entry` of the step's list, or null (with a warning) when the list
  /// is too short or the type has no template.
  engine::Object* CreateObstacle(int entry, int slotIndex);
  MoveObject* Place(const Obstacle& o);
  void PlaceBySize();
  void BuildPendulums(int count);
  void BuildCoinRow(float length, glm::vec3 first);
  void FollowMovingObjects();
  /// One motion step of every obstacle, by the pattern type.
  void Step(int time, int delta);
  void Run(int i, void (MoveObject::*primitive)());
  /// Runs the i-th primitive on slot i.
  void RunEach(std::initializer_list<void (MoveObject::*)()> primitives);
  /// The waving obstacles of slots 0 to count - 1 that may go.
  void Waves(int count);
  void FourLegLoop(int count);
  void goldMove(int time, int delta);
  void DestroyObstacles();

  /// The base leg length, units.
  static constexpr int moveDistance = 3;
  static inline const glm::vec3 leftPos{0.0f, 0.0f, -1.5f};
  static inline const glm::vec3 rightPos{0.0f, 0.0f, 1.5f};
  static inline const glm::vec3 upPos{0.0f, 1.5f, 0.0f};
  static inline const glm::vec3 leftUpPos{0.0f, 1.5f, -1.5f};
  static inline const glm::vec3 leftDownPos{0.0f, -1.5f, -1.5f};
  static inline const glm::vec3 rightUpPos{0.0f, 1.5f, 1.5f};
  static inline const glm::vec3 rightDownPos{0.0f, -1.5f, 1.5f};

  int moveSpeed = 4;
  int strategyType;
  std::array<std::unique_ptr<MoveObject>, MAX_OBSTACLE_NUM> objList;
  int goldNum = 0;
  std::vector<engine::Handle<engine::Object>> pivots;
  MotionSteps _motionSteps;
  /// The level and step built, for the log.
  int _level = 0;
  int _step = 0;
};

}  // namespace game
