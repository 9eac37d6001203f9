/*
 * Numbers that tie the tool window together. The template creates a control under its id, the
 * message map routes that control's events by the same id, and the settings' exchange uses it to
 * reach the control of each setting. Two controls must therefore not share a value. The list is
 * not in numeric order, so compare a new id with the whole list and not just with its neighbours.
 */
#pragma once
// Ids of the tool window's template and controls.

inline constexpr int IDD_VELTRANE = 2000;

inline constexpr int IDC_GROUP_SUN = 1020;
inline constexpr int IDC_ENABLE_SUN = 2002;
inline constexpr int IDC_GROUP_LIGHTS = 1003;
inline constexpr int IDC_ENABLE_LIGHTS = 2001;
inline constexpr int IDC_PHYSICAL_FALLOFF = 1019;
inline constexpr int IDC_GROUP_SKY_EMISSIVE = 1002;
inline constexpr int IDC_ENABLE_SKY = 2003;
inline constexpr int IDC_ENABLE_EMISSIVES = 2004;
inline constexpr int IDC_LABEL_SKY_RAYS = 1006;
inline constexpr int IDC_GROUP_GI = 1007;
inline constexpr int IDC_ENABLE_INDIRECT = 1008;
inline constexpr int IDC_LABEL_INDIRECT_RAYS = 1009;
inline constexpr int IDC_LABEL_BOUNCES = 1013;
inline constexpr int IDC_BOUNCES = 1014;
// The spin is paired with its edit by their order in the template, not by 1014 and 1015 being
// adjacent.
inline constexpr int IDC_BOUNCES_SPIN = 1015;
inline constexpr int IDC_GROUP_ADVANCED = 1016;
inline constexpr int IDC_GAMMA_CORRECT = 1017;
inline constexpr int IDC_EXTRA_LIGHT_EMISSIVE = 1018;
inline constexpr int IDC_BAKE_ALL = 2005;
inline constexpr int IDC_BAKE_SELECTED = 2006;
inline constexpr int IDC_BAKE_VISIBLE_LAYERS = 2007;
inline constexpr int IDC_TONE_MAP = 1021;
inline constexpr int IDC_LABEL_SMOOTHING = 1022;
inline constexpr int IDC_SMOOTHING_ANGLE = 1023;
inline constexpr int IDC_SMOOTHING_SPIN = 1024;
inline constexpr int IDC_SKY_EMISSIVE_RAYS = 1026;
inline constexpr int IDC_INDIRECT_RAYS = 1027;
inline constexpr int IDC_SELECT_SUN = 1028;
inline constexpr int IDC_SELECT_SKY = 1029;
inline constexpr int IDC_GROUP_TOOLS = 1025;
inline constexpr int IDC_SELECT_ANCHOR = 1030;
inline constexpr int IDC_SUN_CLEAVE = 2008;
inline constexpr int IDC_LIGHT_CLEAVE = 2010;
inline constexpr int IDC_CLEAVE_ALL = 1031;
inline constexpr int IDC_CLEAR_CACHES = 1033;
inline constexpr int IDC_SKY_COLOR_FROM_MATERIAL = 2009;
inline constexpr int IDC_SAVE_SETTINGS = 1034;
inline constexpr int IDC_LOAD_SETTINGS = 1035;
