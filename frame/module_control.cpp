// Module control entry: records the host's anchors and hands out the image
// information from which the host reaches the registration entry.
#include "frame/host_services.h"
#include "frame/module_control.h"

extern "C" {

// Zero when the library is loaded; written only by mcn_main.
void* v_global_gcb_anchor = nullptr;
void* v_global_pidb_anchor = nullptr;
void* Exported_TKHandle = nullptr;

// The gcb anchor under a hidden name, for the stubs and the name-table
// walk: one PC-relative load of the module's own word, no GOT entry.
extern void* kelv_own_gcb_anchor __attribute__((alias("v_global_gcb_anchor"), visibility("hidden")));

// The hook does nothing, but stays a real call: out of line and not
// known to be empty, so that a module built with a hook of its own (the
// check's misbehaving fixtures) runs it under every compiler and level.
__attribute__((noinline)) void himodcn() { asm volatile(""); }

const image_info* mcn_main(void* gcb, void* pidb) {
  v_global_gcb_anchor = gcb;
  v_global_pidb_anchor = pidb;
  himodcn();
  // The handle is read once, after the hook, through the stored anchor.
  const auto* words = static_cast<const unsigned char*>(v_global_gcb_anchor);
  __builtin_memcpy(&Exported_TKHandle, words + GCB_TOOLKIT_HANDLE, sizeof Exported_TKHandle);
  return &vi_mcn;
}

}  // extern "C"
