#pragma once
// Handle tables: small 32-bit names for pooled records. A handle is serial * capacity + slot;
// freeing a slot moves its serial on, so a handle kept after its record is gone is seen to be
// stale. The table only stores pointers; the records belong to the subsystem that made them.
// Main thread only.
#include <cstdint>

constexpr uint32_t NULL_HANDLE = 0;

struct handle_table_entry {
  void* data;       // the record named by the slot's handle; null when free
  uint32_t handle;  // the handle issued for this slot; 0 when free
  uint32_t serial;  // times the slot has been freed (slot 0 starts at 1)
};

struct handle_table {
  handle_table_entry* entries;
  uint32_t used;      // slots holding a live handle
  uint32_t capacity;  // fixed at creation
  uint32_t cursor;    // the slot the next allocation tries first
  const char* name;   // for log messages only; not copied
};

// Allocates the table and capacity zeroed slots; slot 0's serial is 1 and the cursor 1.
handle_table* create_handle_table(uint32_t capacity, const char* name);
// Frees the slots and the table; the records that live slots point to are not touched.
void destroy_handle_table(handle_table* table);
// Stores data in a free slot and returns its handle, or 0 (logged) when the table is full.
uint32_t alloc_handle(handle_table* table, void* data);
// Moves the cursor to a free slot; false when every slot is taken.
bool find_next_free_slot(handle_table* table);
// Releases the handle and returns what it named, or null when its slot was already free.
void* free_handle(handle_table* table, uint32_t handle);
// The record named by the handle, or null for 0 or a stale handle.
void* get_handle_data(handle_table* table, uint32_t handle);
// True while the handle is non-zero and still issued.
bool is_handle_valid(handle_table* table, uint32_t handle);
