/*
 * The host's effect plug-in interface: plain C records, selectors, flags,
 * error codes, pixel formats, callbacks and suites.
 *
 * Both sides include this file and nothing else in common: the host that
 * loads a module and the module itself, built apart. Every member has a
 * fixed width so that the two agree on the layout.
 */
#ifndef FX_INTERFACE_H
#define FX_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------ */
/* Basic types                                                         */
/* ------------------------------------------------------------------ */

/* A host error code. 0 means no error. Thrown by value inside the
 * effect when a failure deep in a command has to end the command. */
typedef int32_t FX_Err;

enum {
  FX_Err_NONE = 0,
  FX_Err_INTERRUPT_CANCEL = 1,  /* the user stopped the render */
  FX_Err_OUT_OF_MEMORY = 4,     /* also every failure that is no host code */
  FX_Err_BAD_CALLBACK_PARAM = 6,
  FX_Err_SUITE_REFUSED = 13,    /* a suite refused to a scoped suite */
  FX_Err_MISSING_SUITE = 516    /* no basic suite, a suite refused to the
                                   suite handler, or a pixel format the
                                   upload cannot take */
};

typedef int32_t FX_Boolean;

/* Four-character codes: the first character in the lowest byte. */
#define FX_FOURCC_LE(a, b, c, d)                                   \
  ((uint32_t)(uint8_t)(a) | ((uint32_t)(uint8_t)(b) << 8) |        \
   ((uint32_t)(uint8_t)(c) << 16) | ((uint32_t)(uint8_t)(d) << 24))

/* Application identifiers read from the most significant byte down. */
#define FX_FOURCC_BE(a, b, c, d)                                   \
  (((uint32_t)(uint8_t)(a) << 24) | ((uint32_t)(uint8_t)(b) << 16) | \
   ((uint32_t)(uint8_t)(c) << 8) | (uint32_t)(uint8_t)(d))

#define FX_APPL_ID_EDITOR FX_FOURCC_BE('E', 'd', 'H', 's')

/* Opaque handles owned by the host. */
typedef struct FX_ProgData* FX_ProgPtr;  /* the effect instance */
typedef void* FX_Handle;                 /* host memory handle */
typedef struct HG_Effect* HG_EffectRefH; /* effect reference */
typedef struct HG_Stream* HG_StreamRefH; /* parameter stream reference */
typedef int32_t HG_PluginID;

/* Version word: major from bit 19, minor from bit 15, bug fix from bit
 * 11, stage from bit 9, build from bit 0. */
#define FX_VERSION(major, minor, bug, stage, build)                      \
  ((((uint32_t)(major)&0x1FFFu) << 19) | (((uint32_t)(minor)&0xFu) << 15) | \
   (((uint32_t)(bug)&0xFu) << 11) | (((uint32_t)(stage)&0x3u) << 9) |    \
   ((uint32_t)(build)&0x1FFu))

/* ------------------------------------------------------------------ */
/* Command selectors                                                   */
/* ------------------------------------------------------------------ */

typedef int32_t FX_Cmd;

enum {
  FX_Cmd_ABOUT = 0,
  FX_Cmd_GLOBAL_SETUP = 1,
  FX_Cmd_UNUSED_0 = 2,
  FX_Cmd_GLOBAL_SETDOWN = 3,
  FX_Cmd_PARAMS_SETUP = 4,
  FX_Cmd_SEQUENCE_SETUP = 5,
  FX_Cmd_SEQUENCE_RESETUP = 6,
  FX_Cmd_SEQUENCE_FLATTEN = 7,
  FX_Cmd_SEQUENCE_SETDOWN = 8,
  FX_Cmd_DO_DIALOG = 9,
  FX_Cmd_FRAME_SETUP = 10,
  FX_Cmd_RENDER = 11,
  FX_Cmd_FRAME_SETDOWN = 12,
  FX_Cmd_USER_CHANGED_PARAM = 13,
  FX_Cmd_UPDATE_PARAMS_UI = 14,
  FX_Cmd_EVENT = 15,
  FX_Cmd_GET_EXTERNAL_DEPENDENCIES = 16,
  FX_Cmd_COMPLETELY_GENERAL = 17,
  FX_Cmd_QUERY_DYNAMIC_FLAGS = 18,
  FX_Cmd_AUDIO_RENDER = 19,
  FX_Cmd_AUDIO_SETUP = 20,
  FX_Cmd_AUDIO_SETDOWN = 21,
  FX_Cmd_ARBITRARY_CALLBACK = 22,
  FX_Cmd_SMART_PRE_RENDER = 23,
  FX_Cmd_SMART_RENDER = 24
};

/* ------------------------------------------------------------------ */
/* Flags                                                               */
/* ------------------------------------------------------------------ */

enum {
  FX_OutFlag_NONE = 0,
  FX_OutFlag_NON_PARAM_VARY = 0x4,
  FX_OutFlag_DISPLAY_ERROR_MESSAGE = 0x100,
  FX_OutFlag_DEEP_COLOR_AWARE = 0x2000000,
  FX_OutFlag_SEND_UPDATE_PARAMS_UI = 0x4000000
};

enum {
  FX_OutFlag2_NONE = 0,
  FX_OutFlag2_SUPPORTS_SMART_RENDER = 0x400,
  FX_OutFlag2_FLOAT_COLOR_AWARE = 0x1000
};

enum {
  FX_Param_LAYER = 0,
  FX_Param_FLOAT_SLIDER = 10,
  FX_Param_GROUP_START = 13,
  FX_Param_GROUP_END = 14,
  FX_Param_BUTTON = 15
};

enum {
  FX_ParamFlag_CANNOT_TIME_VARY = 2,
  FX_ParamFlag_START_COLLAPSED = 32,
  FX_ParamFlag_SUPERVISE = 64
};

enum { FX_PUI_DISABLED = 32 };

enum { HG_DynStreamFlag_HIDDEN = 2 };

enum { FX_PlatData_EXE_FILE_PATH_W = 7 };

/* Worlds: which pixel layout the host gave the buffer. */
enum {
  FX_WorldFlag_DEEP = 0x1, /* 16 bits per channel */
  FX_WorldFlag_FLOAT = 0x2 /* 32-bit float channels */
};

/* Pixel-format codes reported by the world suite. */
typedef uint32_t FX_PixelFormat;
#define FX_PixelFormat_ARGB32 FX_FOURCC_LE('a', 'r', 'g', 'b')  /* 0x62677261 */
#define FX_PixelFormat_ARGB64 FX_FOURCC_LE('f', 'x', '1', '6')  /* 0x36317866 */
#define FX_PixelFormat_ARGB128 FX_FOURCC_LE('f', 'x', '3', '2') /* 0x32337866 */
#define FX_PixelFormat_INVALID FX_FOURCC_LE('b', 'a', 'd', 'f') /* 0x66646162 */

/* 16-bit channels run from 0 to this value. */
#define FX_MAX_CHANNEL16 32768

/* Sizes of fixed text buffers, terminating zero included. */
#define FX_MAX_RETURN_MSG 256
#define FX_MAX_PARAM_NAME 32
#define FX_MAX_PATH 4096 /* UTF-16 units of a platform path */

/* ------------------------------------------------------------------ */
/* Pixels, rectangles, worlds                                          */
/* ------------------------------------------------------------------ */

typedef struct FX_Pixel8 {
  uint8_t alpha, red, green, blue;
} FX_Pixel8;

typedef struct FX_Pixel16 {
  uint16_t alpha, red, green, blue;
} FX_Pixel16;

typedef struct FX_PixelFloat {
  float alpha, red, green, blue;
} FX_PixelFloat;

typedef struct FX_LRect {
  int32_t left, top, right, bottom;
} FX_LRect;

typedef struct FX_EffectWorld {
  int32_t world_flags; /* FX_WorldFlag_* */
  int32_t width;
  int32_t height;
  int32_t rowbytes; /* bytes from one row's start to the next */
  void* data;       /* first pixel */
  FX_LRect extent_hint;
  void* host_reserved; /* the host's own bookkeeping; the effect never reads it */
} FX_EffectWorld;

/* ------------------------------------------------------------------ */
/* Parameters                                                          */
/* ------------------------------------------------------------------ */

typedef struct FX_LayerDef {
  FX_EffectWorld world; /* filled by the host at check-out */
  int32_t layer_id;
  int32_t reserved;
} FX_LayerDef;

typedef struct FX_FloatSliderDef {
  double value;
  float valid_min;
  float valid_max;
  float slider_min;
  float slider_max;
  float dephault;
  int16_t precision;
  int16_t display_flags;
  int32_t fs_flags;
  float curve_tolerance;
  int32_t reserved;
} FX_FloatSliderDef;

typedef struct FX_ButtonDef {
  int32_t value;
  int32_t reserved;
  const char* namesptr; /* the button's text */
} FX_ButtonDef;

typedef union FX_ParamDefUnion {
  FX_LayerDef ld;
  FX_FloatSliderDef fs_d;
  FX_ButtonDef button_d;
} FX_ParamDefUnion;

typedef struct FX_ParamDef {
  FX_ParamDefUnion u;
  int32_t ui_flags; /* FX_PUI_* */
  int32_t param_type;
  char name[FX_MAX_PARAM_NAME];
  int32_t flags; /* FX_ParamFlag_* */
  int32_t id;
} FX_ParamDef;

typedef FX_ParamDef** FX_ParamList;

/* ------------------------------------------------------------------ */
/* Callbacks                                                           */
/* ------------------------------------------------------------------ */

typedef struct FX_InteractCallbacks {
  /* Appends a parameter (index -1: after the last one). The record may be
   * reused as soon as the call returns. */
  FX_Err (*add_param)(FX_ProgPtr effect_ref, int32_t index, FX_ParamDef* def);
  /* Fills def with the parameter's value at the given time. */
  FX_Err (*checkout_param)(FX_ProgPtr effect_ref, int32_t index, int32_t what_time,
                           int32_t time_step, uint32_t time_scale, FX_ParamDef* def);
  FX_Err (*checkin_param)(FX_ProgPtr effect_ref, FX_ParamDef* def);
  /* Non-zero when the render is to stop. */
  FX_Err (*abort)(FX_ProgPtr effect_ref);
} FX_InteractCallbacks;

typedef struct FX_ANSICallbacks {
  /* Formatted print; writes at most FX_MAX_RETURN_MSG characters,
   * terminating zero included. */
  int32_t (*sprintf)(char* buffer, const char* format, ...);
  char* (*strcpy)(char* dest, const char* src);
} FX_ANSICallbacks;

typedef struct FX_UtilCallbacks {
  /* Fills rect (null: the whole world) with color (null: transparent black). */
  FX_Err (*fill)(FX_ProgPtr effect_ref, const FX_Pixel8* color, const FX_LRect* rect,
                 FX_EffectWorld* world);
  /* Makes dst equal to src; null rectangles mean the whole worlds. */
  FX_Err (*copy)(FX_ProgPtr effect_ref, FX_EffectWorld* src, FX_EffectWorld* dst,
                 FX_LRect* src_rect, FX_LRect* dst_rect);
  FX_ANSICallbacks ansi;
  /* Item FX_PlatData_EXE_FILE_PATH_W writes the module file's path as
   * zero-terminated UTF-16 of at most FX_MAX_PATH units. */
  FX_Err (*get_platform_data)(FX_ProgPtr effect_ref, int32_t which, void* data);
  FX_Err (*host_dispose_handle)(FX_Handle handle);
  /* The address of the world's first pixel (pixels null) or of the given
   * pixel. */
  FX_Err (*get_pixel_data8)(FX_EffectWorld* world, void* pixels, FX_Pixel8** out);
  FX_Err (*get_pixel_data16)(FX_EffectWorld* world, void* pixels, FX_Pixel16** out);
} FX_UtilCallbacks;

/* ------------------------------------------------------------------ */
/* Suites                                                              */
/* ------------------------------------------------------------------ */

typedef struct FX_BasicSuite {
  FX_Err (*AcquireSuite)(const char* name, int32_t version, const void** suite);
  FX_Err (*ReleaseSuite)(const char* name, int32_t version);
} FX_BasicSuite;

/* A slot the effect never calls. */
typedef FX_Err (*FX_UnusedSlot)(void);

#define kFXANSISuite "FX ANSI Suite"
#define kFXANSISuiteVersion1 1
typedef struct FX_ANSICallbacksSuite1 {
  int32_t (*sprintf)(char* buffer, const char* format, ...);
  char* (*strcpy)(char* dest, const char* src);
} FX_ANSICallbacksSuite1;

#define kHGFXInterfaceSuite "HG FX Interface Suite"
#define kHGFXInterfaceSuiteVersion1 1
typedef struct HG_FXInterfaceSuite1 {
  FX_UnusedSlot slot0;
  FX_Err (*HG_GetNewEffectForEffect)(HG_PluginID plugin_id, FX_ProgPtr effect_ref,
                                     HG_EffectRefH* effect); /* slot 1 */
} HG_FXInterfaceSuite1;

#define kHGStreamSuite "HG Stream Suite"
#define kHGStreamSuiteVersion7 7
typedef struct HG_StreamSuite7 {
  FX_UnusedSlot slot0, slot1, slot2, slot3, slot4;
  FX_Err (*HG_GetNewEffectStreamByIndex)(HG_PluginID plugin_id, HG_EffectRefH effect,
                                         int32_t param_index,
                                         HG_StreamRefH* stream); /* slot 5 */
  FX_UnusedSlot slot6;
  FX_Err (*HG_DisposeStream)(HG_StreamRefH stream); /* slot 7 */
} HG_StreamSuite7;

#define kHGDynamicStreamSuite "HG Dynamic Stream Suite"
#define kHGDynamicStreamSuiteVersion2 2
typedef struct HG_DynamicStreamSuite2 {
  FX_UnusedSlot slot0, slot1, slot2, slot3, slot4;
  FX_Err (*HG_SetDynamicStreamFlag)(HG_StreamRefH stream, int32_t flag,
                                    FX_Boolean undoable, FX_Boolean set); /* slot 5 */
} HG_DynamicStreamSuite2;

#define kFXParamUtilsSuite "FX Param Utils Suite"
#define kFXParamUtilsSuiteVersion3 3
typedef struct FX_ParamUtilsSuite3 {
  FX_Err (*FX_UpdateParamUI)(FX_ProgPtr effect_ref, int32_t param_index,
                             const FX_ParamDef* def); /* slot 0 */
} FX_ParamUtilsSuite3;

#define kHGEffectSuite "HG Effect Suite"
#define kHGEffectSuiteVersion2 2
typedef struct HG_EffectSuite2 {
  FX_UnusedSlot slot0, slot1, slot2, slot3, slot4, slot5, slot6, slot7;
  FX_Err (*HG_DisposeEffect)(HG_EffectRefH effect); /* slot 8 */
} HG_EffectSuite2;

#define kFXWorldSuite "FX World Suite"
#define kFXWorldSuiteVersion2 2
typedef struct FX_WorldSuite2 {
  FX_UnusedSlot slot0, slot1;
  FX_Err (*FX_GetPixelFormat)(const FX_EffectWorld* world,
                              FX_PixelFormat* format); /* slot 2 */
} FX_WorldSuite2;

typedef FX_Err (*FX_IterateFloatPixelFunc)(void* refcon, int32_t x, int32_t y,
                                           FX_PixelFloat* in, FX_PixelFloat* out);

struct FX_InData;

#define kFXIterateFloatSuite "FX iterateFloat Suite"
#define kFXIterateFloatSuiteVersion1 1
typedef struct FX_IterateFloatSuite1 {
  /* Calls pix_fn for every pixel of area (null: the whole src), rows top
   * to bottom; stops at the first non-zero result and returns it. */
  FX_Err (*iterate)(struct FX_InData* in_data, int32_t progress_base,
                    int32_t progress_final, FX_EffectWorld* src, const FX_LRect* area,
                    void* refcon, FX_IterateFloatPixelFunc pix_fn,
                    FX_EffectWorld* dst); /* slot 0 */
} FX_IterateFloatSuite1;

/* ------------------------------------------------------------------ */
/* In-data and out-data                                                */
/* ------------------------------------------------------------------ */

typedef struct FX_InData {
  FX_InteractCallbacks inter;
  FX_UtilCallbacks* utils;
  FX_ProgPtr effect_ref;
  uint32_t appl_id;
  int32_t version; /* the host's interface version */
  int32_t current_time;
  int32_t time_step;
  uint32_t time_scale;
  int32_t width, height; /* the layer's size */
  FX_Handle sequence_data;
  const FX_BasicSuite* basic_suiteP;
} FX_InData;

typedef struct FX_OutData {
  uint32_t my_version;
  int32_t num_params;
  int32_t out_flags;
  int32_t out_flags2;
  FX_Handle sequence_data;
  char return_msg[FX_MAX_RETURN_MSG];
} FX_OutData;

/* ------------------------------------------------------------------ */
/* Smart render                                                        */
/* ------------------------------------------------------------------ */

typedef struct FX_RenderRequest {
  FX_LRect rect;
  int32_t field;
  uint32_t channel_mask;
  FX_Boolean preserve_rgb_of_zero_alpha;
  int32_t reserved;
} FX_RenderRequest;

typedef struct FX_CheckoutResult {
  FX_LRect result_rect;
  FX_LRect max_result_rect;
  int32_t flags;
  int32_t reserved;
} FX_CheckoutResult;

typedef struct FX_PreRenderCallbacks {
  FX_Err (*checkout_layer)(FX_ProgPtr effect_ref, int32_t index, int32_t checkout_id,
                           const FX_RenderRequest* req, int32_t what_time,
                           int32_t time_step, uint32_t time_scale,
                           FX_CheckoutResult* result);
} FX_PreRenderCallbacks;

typedef struct FX_PreRenderInput {
  FX_RenderRequest output_request;
  int16_t bitdepth;
  int16_t reserved;
  int32_t reserved2;
} FX_PreRenderInput;

typedef struct FX_PreRenderOutput {
  FX_LRect result_rect;
  FX_LRect max_result_rect;
  int32_t flags;
  int32_t reserved;
  FX_Handle pre_render_data;
} FX_PreRenderOutput;

typedef struct FX_PreRenderExtra {
  FX_PreRenderInput* input;
  FX_PreRenderOutput* output;
  FX_PreRenderCallbacks* cb;
} FX_PreRenderExtra;

typedef struct FX_SmartRenderCallbacks {
  /* *pixels becomes the checked-out input world, or null when the layer
   * has none. */
  FX_Err (*checkout_layer_pixels)(FX_ProgPtr effect_ref, int32_t checkout_id,
                                  FX_EffectWorld** pixels);
  FX_Err (*checkout_output)(FX_ProgPtr effect_ref, FX_EffectWorld** output);
} FX_SmartRenderCallbacks;

typedef struct FX_SmartRenderInput {
  FX_RenderRequest output_request;
  int16_t bitdepth;
  int16_t reserved;
  int32_t reserved2;
  FX_Handle pre_render_data;
} FX_SmartRenderInput;

typedef struct FX_SmartRenderExtra {
  FX_SmartRenderInput* input;
  FX_SmartRenderCallbacks* cb;
} FX_SmartRenderExtra;

typedef struct FX_UserChangedParamExtra {
  int32_t param_index;
} FX_UserChangedParamExtra;

/* ------------------------------------------------------------------ */
/* The module's entry point                                            */
/* ------------------------------------------------------------------ */

typedef FX_Err (*FX_EntryPointFunc)(FX_Cmd cmd, FX_InData* in_data, FX_OutData* out_data,
                                    FX_ParamDef* params[], FX_EffectWorld* output,
                                    void* extra);

#define FX_ENTRY_POINT_NAME "EntryPointFunc"

#ifdef __cplusplus
}
#endif

#endif /* FX_INTERFACE_H */
