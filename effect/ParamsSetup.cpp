/*
 * Declares the effect's twelve parameters to the host. Each row of the table is turned into a
 * zeroed definition and added in table order. The parameter count, input included, is reported
 * only when every addition succeeds.
 */
#include <cstring>
#include <iterator>

#include "effect/Handlers.h"
#include "effect/ParamIndices.h"

namespace {

// The button's text; lives as long as the module.
constexpr char kMemoryLeakButtonText[] = "Memory Leak";

struct SliderRange {
  float validMin, validMax, sliderMin, sliderMax;
  double dephault;
  std::int16_t precision;
};

enum class Kind { kSlider, kGroupStart, kGroupEnd, kButton };

struct ParamRow {
  std::int32_t index;
  Kind kind;
  const char* name;  // null: the name stays all zero
  std::int32_t flags;
  SliderRange slider;
};

// Flags for the GPU and memory sliders: they cannot vary over time and start collapsed.
constexpr std::int32_t kCollapsedFixed =
    FX_ParamFlag_CANNOT_TIME_VARY | FX_ParamFlag_START_COLLAPSED;
constexpr SliderRange kLoadRange{0.0f, 1000000.0f, 0.0f, 500.0f, 0.0, 0};
constexpr SliderRange kMemoryRange{-1000.0f, 1000.0f, 0.0f, 5.0f, 0.0, 0};
constexpr SliderRange kEdgeRange{-1000.0f, 1000.0f, 0.0f, 5.0f, 0.0, 2};
constexpr SliderRange kNoRange{};

// Rows follow ParamIndices in ascending order, which is the order they are added in; CPU Load
// alone defaults to 100, and every other slider defaults to 0.
constexpr ParamRow kParamRows[] = {
    {PARAM_CPU_LOAD,
     Kind::kSlider,
     "CPU Load",
     FX_ParamFlag_CANNOT_TIME_VARY,
     {0.0f, 1000000.0f, 0.0f, 500.0f, 100.0, 0}},
    {PARAM_ENTERPRISE_GROUP, Kind::kGroupStart, "Enterprise Features", FX_ParamFlag_START_COLLAPSED,
     kNoRange},
    {PARAM_GPU_LOAD, Kind::kSlider, "GPU Load", kCollapsedFixed, kLoadRange},
    {PARAM_MEMORY_GROUP, Kind::kGroupStart, "Memory Mismanagement", FX_ParamFlag_START_COLLAPSED,
     kNoRange},
    {PARAM_MEMORY_GB, Kind::kSlider, "Memory Usage (GB)", kCollapsedFixed, kMemoryRange},
    {PARAM_MEMORY_LEAK, Kind::kButton, "", FX_ParamFlag_SUPERVISE, kNoRange},
    {PARAM_MEMORY_GROUP_END, Kind::kGroupEnd, nullptr, 0, kNoRange},
    {PARAM_ENTERPRISE_GROUP_END, Kind::kGroupEnd, nullptr, 0, kNoRange},
    {PARAM_LEFT, Kind::kSlider, "Left", 0, kEdgeRange},
    {PARAM_TOP, Kind::kSlider, "Top", 0, kEdgeRange},
    {PARAM_RIGHT, Kind::kSlider, "Right", 0, kEdgeRange},
    {PARAM_BOTTOM, Kind::kSlider, "Bottom", 0, kEdgeRange},
};
// One row for each parameter except the input at index 0, which the host supplies.
static_assert(std::size(kParamRows) == PARAM_COUNT - 1);

std::int32_t ParamType(Kind kind) {
  switch (kind) {
    case Kind::kSlider:
      return FX_Param_FLOAT_SLIDER;
    case Kind::kGroupStart:
      return FX_Param_GROUP_START;
    case Kind::kGroupEnd:
      return FX_Param_GROUP_END;
    case Kind::kButton:
      return FX_Param_BUTTON;
  }
  return FX_Param_GROUP_END;
}

void FillDefinition(const FX_InData* in_data, const ParamRow& row, FX_ParamDef& def) {
  std::memset(&def, 0, sizeof(def));
  def.param_type = ParamType(row.kind);
  def.flags = row.flags;
  // Ids start at 0 with CPU Load: index 1 gives id 0, and index 12 (Bottom) gives id 11.
  def.id = row.index - 1;
  // Rows with a null name, the group ends, keep the zeroed name left by the memset.
  if (row.name != nullptr) {
    in_data->utils->ansi.strcpy(def.name, row.name);
  }
  if (row.kind == Kind::kSlider) {
    FX_FloatSliderDef& slider = def.u.fs_d;
    slider.valid_min = row.slider.validMin;
    slider.slider_min = row.slider.sliderMin;
    slider.valid_max = row.slider.validMax;
    slider.slider_max = row.slider.sliderMax;
    slider.value = row.slider.dephault;
    // The default is the start value narrowed to float: 100.0 becomes 100.0f for CPU Load.
    slider.dephault = static_cast<float>(slider.value);
    slider.precision = row.slider.precision;
    slider.display_flags = 0;
    slider.fs_flags = 0;
    slider.curve_tolerance = 0.05f;
  } else if (row.kind == Kind::kButton) {
    // The host gets a pointer to text with static storage, so the pointer stays valid after this
    // call returns.
    def.u.button_d.namesptr = kMemoryLeakButtonText;
  }
}

}  // namespace

FX_Err ParamsSetup(FX_InData* in_data, FX_OutData* out_data, FX_ParamDef**, FX_EffectWorld*) {
  FX_ParamDef def;
  for (const ParamRow& row : kParamRows) {
    FillDefinition(in_data, row, def);
    const FX_Err err = in_data->inter.add_param(in_data->effect_ref, -1, &def);
    // The first refusal ends the set-up, and num_params is then left unwritten.
    if (err != FX_Err_NONE) {
      return err;
    }
  }
  out_data->num_params = PARAM_COUNT;
  return FX_Err_NONE;
}
