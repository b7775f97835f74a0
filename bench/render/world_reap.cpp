// The world's reap of 200 dying scene objects: 200 objects made, destroyed and reaped over the
// two passes that mark them dead and free them, in microseconds; beside a plain loop that makes,
// marks and frees 200 list nodes of the same size in two walks. The ratio shows what the scene's
// group bits, the moved-flag ageing and the object's own release cost over the bare list work.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

#include "../support/ratio.h"
#include "render/object.h"
#include "render/world.h"

namespace {
constexpr int kObjects = 200;

void BM_WorldReap_Ours(benchmark::State& state) {
  worldInit();
  SCENE* scene = worldCreateScene(nullptr);
  for (auto _ : state) {
    for (int i = 0; i < kObjects; ++i) objectCreate(scene, nullptr, nullptr);
    worldReapDestroyed();  // the objects' creation is aged
    for (SCENE_OBJECT* o = scene->objects; o;) o = objectDestroy(o);
    worldReapDestroyed();  // dead
    worldReapDestroyed();  // freed
    benchmark::DoNotOptimize(scene->objects);
  }
  worldDestroyScene(scene);
  worldReapDestroyed();
  worldReapDestroyed();
}

struct Node {
  SCENE_OBJECT record;  // the same bytes per thing
  Node* next;
  Node* prev;
};

void BM_WorldReap_PlainLoop(benchmark::State& state) {
  for (auto _ : state) {
    Node* head = nullptr;
    for (int i = 0; i < kObjects; ++i) {
      Node* n = new (std::malloc(sizeof(Node))) Node();
      n->next = head;
      n->prev = nullptr;
      if (head) head->prev = n;
      head = n;
      n->record.flags = OBJECT_LIVE | OBJECT_NEW;
    }
    for (Node* n = head; n; n = n->next) n->record.flags &= ~OBJECT_NEW;
    for (Node* n = head; n; n = n->next) n->record.flags |= OBJECT_DYING;
    for (Node* n = head; n; n = n->next) n->record.flags |= OBJECT_DEAD;
    for (Node* n = head; n;) {
      Node* next = n->next;
      n->~Node();
      std::free(n);
      n = next;
    }
    benchmark::DoNotOptimize(head);
  }
}

BENCHMARK(BM_WorldReap_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldReap_PlainLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("world_reap_200_over_plain_loop", "BM_WorldReap_Ours", "BM_WorldReap_PlainLoop"))
