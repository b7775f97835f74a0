// Handle tables (see handle.h).
#include "core/handle.h"

#include <cstdlib>

#include "core/platform/vyx/plat.h"

// Hands out 32-bit names for pointers and later turns a name back into its pointer, refusing one
// whose slot has been freed since. alloc_handle lets find_next_free_slot move the cursor to a free
// slot and builds the handle from that slot's serial, free_handle raises the serial, and lookups
// compare the full handle. With capacity 8, slot 3 first gives 3 and, once freed, 11; both have
// remainder 3.
handle_table* create_handle_table(uint32_t capacity, const char* name) {
  ASSERT(capacity > 0, "handle_table %s needs at least one slot", name ? name : "");
  auto* table = static_cast<handle_table*>(std::calloc(1, sizeof(handle_table)));
  auto* entries = static_cast<handle_table_entry*>(std::calloc(capacity, sizeof(handle_table_entry)));
  if (!table || !entries) {
    std::free(table);
    std::free(entries);
    plat_fatal_error("Out of memory creating handle table", __FILE__, __LINE__);
  }
  table->entries = entries;
  table->used = 0;
  table->capacity = capacity;
  // A table of one slot has no slot 1, so the remainder puts its cursor at 0.
  table->cursor = 1 % capacity;
  table->name = name;
  // Serial 0 in slot 0 would produce handle 0, which is NULL_HANDLE and reads as a failed
  // allocation.
  table->entries[0].serial = 1;
  return table;
}

void destroy_handle_table(handle_table* table) {
  ASSERT(table != nullptr, "NULL table");
  ASSERT(table->entries != nullptr, "NULL table entries");
  std::free(table->entries);
  table->entries = nullptr;
  std::free(table);
}

bool find_next_free_slot(handle_table* table) {
  ASSERT(table->used <= table->capacity, "HANDLE_TABLE limit exceeded");
  if (table->entries[table->cursor].handle == 0) return true;
  // At most capacity steps bring the cursor round to where it began, so false means each slot was
  // tried.
  for (uint32_t steps = 1; steps <= table->capacity; ++steps) {
    table->cursor = table->cursor + 1 == table->capacity ? 0 : table->cursor + 1;
    if (table->entries[table->cursor].handle == 0) return true;
  }
  return false;
}

uint32_t alloc_handle(handle_table* table, void* data) {
  if (table->used >= table->capacity) {
    plat_debug_printf("No free handles in handle_table %s (%x)\n", table->name,
                      unsigned(reinterpret_cast<uintptr_t>(table)));
    return 0;
  }
  if (!find_next_free_slot(table)) {
    plat_debug_printf("Find next free slot failed in table %s (%X)\n", table->name,
                      unsigned(reinterpret_cast<uintptr_t>(table)));
    return 0;
  }
  const uint32_t i = table->cursor;
  handle_table_entry& e = table->entries[i];
  // After about 2^32 / capacity reuses of one slot the handle would no longer fit in 32 bits
  // and its remainder would name another slot; the slot's serials start again at 1 instead.
  if (uint64_t(e.serial) * table->capacity + i > UINT32_MAX) e.serial = 1;
  const uint32_t handle = e.serial * table->capacity + i;
  e.data = data;
  e.handle = handle;
  ++table->used;
  return handle;
}

void* free_handle(handle_table* table, uint32_t handle) {
  const uint32_t i = handle % table->capacity;
  ASSERT(handle != NULL_HANDLE, "Handle == NULL_HANDLE");
  handle_table_entry& e = table->entries[i];
  // A handle freed twice gets null while its slot stays free; once the slot is reissued, the old
  // handle fails the match below.
  if (e.handle != 0) {
    ASSERT(e.handle == handle, "free_handle - handle doesn't match");
    void* data = e.data;
    e.data = nullptr;
    e.handle = 0;
    ++e.serial;
    --table->used;
    return data;
  }
  ASSERT(e.data == nullptr, "free_handle - data not freed");
  return nullptr;
}

void* get_handle_data(handle_table* table, uint32_t handle) {
  if (handle == NULL_HANDLE) return nullptr;
  const handle_table_entry& e = table->entries[handle % table->capacity];
  return e.handle == handle ? e.data : nullptr;
}

bool is_handle_valid(handle_table* table, uint32_t handle) {
  if (handle == NULL_HANDLE) return false;
  return table->entries[handle % table->capacity].handle == handle;
}
