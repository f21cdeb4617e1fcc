#pragma once
// The editor control, in one include:
//
//   vxSyntMemoTypes.h      option sets, enumerations, event signatures
//   vxSyntMemoPlugins.h    the interfaces tools implement
//   vxSyntMemoPluginBase.h TSyntMemoPlugin, the base of tools bound through a property
//   vxSyntMemoControl.h    TCustomSyntaxMemo: text binding, shared state, bookkeeping, dispatch
//   vxSyntMemoPublished.h  TSyntaxMemo: the published properties and events
//
// Its sub-objects live in units of their own (vxGutter.h, vxLineNumbers.h, vxTabList.h,
// vxNonPrinted.h, vxHorzRuler.h, vxTextMargins.h, vxCollapsedRanges.h, vxUserRanges.h,
// vxHintProps.h, vxSyncEdit.h, vxBookmarks.h, vxMemoAppearance.h, vxCaret.h).

#include "vxSyntMemoControl.h"
#include "vxSyntMemoPluginBase.h"
#include "vxSyntMemoPlugins.h"
#include "vxSyntMemoPublished.h"
#include "vxSyntMemoTypes.h"
