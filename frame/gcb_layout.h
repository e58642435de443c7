/* Byte offsets of the host's global control block (gcb) and the routine
 * numbers of its vectors. Plain #defines so that the host stubs (assembly)
 * and the C++ records share one set of numbers. */
#ifndef KELV_FRAME_GCB_LAYOUT_H
#define KELV_FRAME_GCB_LAYOUT_H

/* gcb words, by byte offset. */
#define GCB_VECTORS        0   /* array of routine vectors, by vector number */
#define GCB_TSSVEC         8   /* calling thread's vector-state bytes */
#define GCB_WALK_START     32  /* block where the name-table walk starts */
#define GCB_ALLOCATOR      80  /* allocator object; first word allocates */
#define GCB_TOOLKIT_HANDLE 656 /* toolkit handle, copied by mcn_main */
#define GCB_WALK_DISABLED  760 /* zero when the walk may start at GCB_WALK_START */
#define GCB_SIZE           768 /* bytes up to and including the last word read */

/* Routine vectors and the routines the modules call through them. */
#define VEC_SYSTEM 39
#define VEC_DATE   164

#define RTN_XEXIT    4
#define RTN_ZFMMISS  186
#define RTN_ZDAY     5
#define RTN_ZJULDAT  9
#define RTN_ZWEKDAY  18
#define RTN_ZWRDMDY  19
#define RTN_ZYMDJUL  21

#endif
