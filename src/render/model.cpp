// The list of registered models.
#include "render/model.h"

MODEL* gModelHead = nullptr;
static MODEL* gModelTail = nullptr;

void modelRegistryAdd(MODEL* model) {
  model->next = nullptr;
  model->prev = gModelTail;
  if (gModelTail) gModelTail->next = model;
  else gModelHead = model;
  gModelTail = model;
}

void modelRegistryRemove(MODEL* model) {
  if (model->prev) model->prev->next = model->next;
  else if (gModelHead == model) gModelHead = model->next;
  if (model->next) model->next->prev = model->prev;
  else if (gModelTail == model) gModelTail = model->prev;
  model->next = model->prev = nullptr;
}
