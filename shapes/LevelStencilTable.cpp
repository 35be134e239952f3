// The flat stencil tables of the subdivision levels: building one from the
// vertices' stencils, and the sweep that places every level vertex through
// them.

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/Prefetch.h"
#include "mesh/InnerShape.h"
#include "shapes/Shape.h"
#include "shapes/SubdivisionLevels.h"

namespace {

// Sets each vertex's index to its position in the list.
void numberVertices(const Array<Vertex*>& list)
{
    for (int i = 0; i < list.count; ++i)
        if (list.data[i]->index != i)
            list.data[i]->index = i;
}

// n elements whose old values do not matter. A larger array gives its block
// back first, so that the block (mapped with room) is taken again rather
// than a new one mapped, faulted in and the old contents copied over.
template <class T>
void resizeForRewrite(LargeVector<T>& array, size_t n)
{
    if (array.capacity() < n) {
        LargeVector<T>().swap(array);
        reserveWithRoom(array, n);
    }
    array.resize(n);
}

bool namesFacePoint(const Vertex* v)
{
    for (int i = 0; i < v->stencil.count; ++i)
        if (v->stencil.data[i].isFacePoint())
            return true;
    return false;
}

// Whether a vertex names a face point on its row, known once its row is
// read; a row naming one may name only a vertex whose row names none (sums
// go one level deep).
enum : char { Unknown, Independent, Dependent };

// Whether face point k of the level may be named: its own row names no face
// point, read from its row or, before that, from its stencil.
bool independentFacePoint(LargeVector<char>& dependent, const Array<Vertex*>& level, int k)
{
    char& named = dependent[size_t(k)];
    if (named == Unknown)
        named = namesFacePoint(level.data[k]) ? Dependent : Independent;
    return named == Independent;
}

// The rows of vertices that name no face point, then the others.
void orderRows(LargeVector<int32_t>& order, const LargeVector<char>& dependent)
{
    const int V = int(dependent.size());
    order.reserve(size_t(V));
    for (const char pass : {Independent, Dependent})
        for (int j = 0; j < V; ++j)
            if (dependent[size_t(j)] == pass)
                order.push_back(j);
}

} // namespace

void LevelStencilTable::clear()
{
    offsets.clear();
    sources.clear();
    weights.clear();
    markUnbuilt();
}

void LevelStencilTable::markUnbuilt()
{
    order.clear();
    sourceCount = 0;
    vertexCount = 0;
    emptyRows = false;
    stale = true;
    forgetChanges();
}

void LevelStencilTable::forgetChanges()
{
    patchPending = false;
    changedRows.clear();
    vacatedFrom = INT32_MAX;
    belowVacatedFrom = INT32_MAX;
}

bool LevelStencilTable::build(const Array<Vertex*>& level, const Array<Vertex*>& below)
{
    // the arrays keep their size: every entry is written again
    markUnbuilt();
    numberVertices(below);
    const int S = below.count;
    const int V = level.count;
    // the level is numbered and its entries counted in one pass
    size_t entries = 0;
    for (int j = 0; j < V; ++j) {
        Vertex* v = level.data[j];
        if (v->index != j)
            v->index = j;
        entries += size_t(v->stencil.count);
        emptyRows = emptyRows || v->stencil.count == 0;
    }

    // A face-point entry must name a vertex of this level whose own stencil
    // names no face point, so its row can come first; rows are summed in
    // vertex order when every such vertex already comes first.
    LargeVector<char> dependent(size_t(V), Unknown);
    // one pass checks every entry and lays its row out in vertex order. A
    // source's number is read once, the read that misses the cache: a row's
    // vertex, its entries and their sources are loaded a few rows ahead.
    constexpr int kAhead = 8;
    resizeForRewrite(offsets, size_t(V) + 1);
    resizeForRewrite(sources, entries);
    resizeForRewrite(weights, entries);
    int32_t* offset = offsets.data();
    int32_t* source = sources.data();
    float* weight = weights.data();
    int32_t at = 0;
    offset[0] = 0;
    bool inVertexOrder = true;
    for (int j = 0; j < V; ++j) {
        if (j + 3 * kAhead < V)
            prefetch(&level.data[j + 3 * kAhead]->stencil);
        if (j + 2 * kAhead < V) {
            const Array<StencilEntry>& ahead = level.data[j + 2 * kAhead]->stencil;
            if (ahead.count > 0)
                prefetch(ahead.data);
            if (ahead.count > 4)
                prefetch(ahead.data + 4);
        }
        if (j + kAhead < V) {
            const Array<StencilEntry>& ahead = level.data[j + kAhead]->stencil;
            for (int i = 0; i < ahead.count; ++i)
                prefetch(ahead.data[i].source);
        }
        const Vertex* v = level.data[j];
        char names = Independent;
        for (int i = 0; i < v->stencil.count; ++i) {
            const StencilEntry& e = v->stencil.data[i];
            const bool facePoint = e.isFacePoint();
            const Array<Vertex*>& list = facePoint ? level : below;
            const int k = e.source ? e.source->index : -1;
            if (k < 0 || k >= list.count || list.data[k] != e.source) {
                clear();
                return false;
            }
            if (facePoint) {
                if (!independentFacePoint(dependent, level, k)) {
                    clear();
                    return false;
                }
                names = Dependent;
                inVertexOrder = inVertexOrder && k < j;
            }
            source[at] = facePoint ? S + k : k;
            weight[at] = e.weight;
            ++at;
        }
        dependent[size_t(j)] = names;
        offset[j + 1] = at;
    }
    if (!inVertexOrder)
        orderRows(order, dependent);
    sourceCount = S;
    vertexCount = V;
    stale = false;
    return true;
}

bool LevelStencilTable::patch(const Array<Vertex*>& level, const Array<Vertex*>& below, int32_t belowVacated)
{
    const int V = level.count;
    const int S = below.count;
    const int oldV = vertexCount;
    const int32_t oldS = sourceCount;
    // a number at or above a vacated place (or past the list's end) is read
    // again from the stencil
    const int32_t sourcesFrom = std::min(belowVacated, std::min(oldS, int32_t(S)));
    const int32_t facePointsFrom = std::min(vacatedFrom, std::min(int32_t(oldV), int32_t(V)));
    auto fail = [this] {
        clear();
        return false;
    };
    if (stale || int(offsets.size()) != oldV + 1)
        return fail();

    // the rows written again: those listed and any past the old table
    LargeVector<char> rewrite(size_t(V), 0);
    for (int j = oldV; j < V; ++j)
        rewrite[size_t(j)] = 1;
    for (const int32_t r : changedRows)
        if (r >= 0 && r < V)
            rewrite[size_t(r)] = 1;

    // the new layout; the kept rows move in runs, those moving down from the
    // first, then those moving up from the last, so that none is overwritten
    // before it moves
    struct Run {
        int32_t first;
        int32_t end;
    };
    std::vector<Run> runs;
    LargeVector<int32_t> placed(size_t(V) + 1);
    placed[0] = 0;
    for (int j = 0; j < V; ++j) {
        int32_t n;
        if (rewrite[size_t(j)]) {
            n = level.data[j]->stencil.count;
        } else {
            n = offsets[size_t(j) + 1] - offsets[size_t(j)];
            if (!runs.empty() && runs.back().end == j)
                runs.back().end = j + 1;
            else
                runs.push_back({j, j + 1});
        }
        placed[size_t(j) + 1] = placed[size_t(j)] + n;
    }
    const size_t entries = size_t(placed[size_t(V)]);
    if (entries > sources.size()) {
        // an outgrown array moves once, with room to grow
        reserveWithRoom(sources, entries);
        reserveWithRoom(weights, entries);
        sources.resize(entries);
        weights.resize(entries);
    }
    auto moveRun = [this, &placed](const Run& run) {
        const int32_t from = offsets[size_t(run.first)];
        const int32_t to = placed[size_t(run.first)];
        const size_t n = size_t(offsets[size_t(run.end)] - from);
        std::memmove(sources.data() + to, sources.data() + from, n * sizeof(int32_t));
        std::memmove(weights.data() + to, weights.data() + from, n * sizeof(float));
    };
    for (const Run& run : runs)
        if (placed[size_t(run.first)] < offsets[size_t(run.first)])
            moveRun(run);
    for (auto run = runs.rbegin(); run != runs.rend(); ++run)
        if (placed[size_t(run->first)] > offsets[size_t(run->first)])
            moveRun(*run);
    offsets.swap(placed);

    // The number of entry i of vertex j's stencil (kept rows list their
    // entries in stencil order), or -1 when it is not a vertex of the lists.
    auto numberOf = [&level, &below](int j, int i, bool facePoint) {
        const Array<StencilEntry>& stencil = level.data[j]->stencil;
        if (i >= stencil.count || stencil.data[i].isFacePoint() != facePoint)
            return -1;
        const Vertex* source = stencil.data[i].source;
        const Array<Vertex*>& list = facePoint ? level : below;
        const int k = source ? source->index : -1;
        return k >= 0 && k < list.count && list.data[k] == source ? k : -1;
    };
    LargeVector<char> dependent(size_t(V), Unknown);
    int32_t* source = sources.data();
    float* weight = weights.data();
    bool inVertexOrder = true;
    bool empty = false;
    for (int j = 0; j < V; ++j) {
        const int32_t first = offsets[size_t(j)];
        const int32_t end = offsets[size_t(j) + 1];
        empty = empty || first == end;
        char names = Independent;
        if (rewrite[size_t(j)]) {
            const Array<StencilEntry>& stencil = level.data[j]->stencil;
            for (int32_t at = first; at < end; ++at) {
                const int i = int(at - first);
                const bool facePoint = stencil.data[i].isFacePoint();
                const int32_t k = numberOf(j, i, facePoint);
                if (k < 0 || (facePoint && !independentFacePoint(dependent, level, k)))
                    return fail();
                if (facePoint) {
                    names = Dependent;
                    inVertexOrder = inVertexOrder && k < j;
                }
                source[at] = facePoint ? S + k : k;
                weight[at] = stencil.data[i].weight;
            }
        } else {
            // a kept entry keeps its number unless its vertex may have moved;
            // a face point's is offset by the level below's new count
            for (int32_t at = first; at < end; ++at) {
                int32_t k = source[at];
                if (k < oldS) {
                    if (k >= sourcesFrom) {
                        k = numberOf(j, int(at - first), false);
                        if (k < 0)
                            return fail();
                        source[at] = k;
                    }
                    continue;
                }
                k -= oldS;
                if (k >= facePointsFrom)
                    k = numberOf(j, int(at - first), true);
                if (k < 0 || !independentFacePoint(dependent, level, k))
                    return fail();
                names = Dependent;
                inVertexOrder = inVertexOrder && k < j;
                source[at] = S + k;
            }
        }
        dependent[size_t(j)] = names;
    }
    sources.resize(entries);
    weights.resize(entries);
    order.clear();
    if (!inVertexOrder)
        orderRows(order, dependent);
    sourceCount = S;
    vertexCount = V;
    emptyRows = empty;
    stale = false;
    forgetChanges();
    return true;
}

namespace {

// Sums every row of the table into out (row r at vertex r), in vertex order
// or in `order`; with `level`, every vertex taking its sum as it is, each
// vertex is written beside its sum.
template <bool WriteVertices>
void sumRows(const LevelStencilTable& t, const float* positions, float* out, Vertex* const* level)
{
    // the sums add in the order of Vertex::stencilSum, so both give the same floats
    constexpr int kAhead = 16;
    const int32_t* offset = t.offsets.data();
    const int32_t* source = t.sources.data();
    const float* weight = t.weights.data();
    const int V = t.vertexCount;
    const int32_t* order = t.order.empty() ? nullptr : t.order.data();
    for (int i = 0; i < V; ++i) {
        const int r = order ? order[i] : i;
        if (WriteVertices && i + kAhead < V)
            prefetchForWrite(&level[order ? order[i + kAhead] : i + kAhead]->x);
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        for (int32_t k = offset[r]; k < offset[r + 1]; ++k) {
            const float* p = positions + 3 * size_t(source[k]);
            const float w = weight[k];
            x += p[0] * w;
            y += p[1] * w;
            z += p[2] * w;
        }
        float* q = out + 3 * size_t(r);
        q[0] = x;
        q[1] = y;
        q[2] = z;
        if (WriteVertices) {
            Vertex& v = *level[r];
            v.x = x;
            v.y = y;
            v.z = z;
        }
    }
}

} // namespace

void LevelStencilTable::evaluate(float* positions, Vertex* const* level, bool displaced) const
{
    float* out = positions + 3 * size_t(sourceCount);
    if (!displaced && !emptyRows) {
        sumRows<true>(*this, positions, out, level);
        return;
    }
    sumRows<false>(*this, positions, out, nullptr);

    // every sum is taken (face points undisplaced): now the vertices move,
    // each loaded ahead at its position, displacement and stencil
    constexpr int kAhead = 16;
    for (int j = 0; j < vertexCount; ++j) {
        if (j + kAhead < vertexCount) {
            prefetch(&level[j + kAhead]->x);
            prefetch(&level[j + kAhead]->stencil);
        }
        Vertex& v = *level[j];
        float* q = out + 3 * size_t(j);
        if (v.stencil.count == 0) {
            q[0] = v.x;
            q[1] = v.y;
            q[2] = v.z;
            continue;
        }
        if (const Displacement* d = v.displacement) {
            q[0] += d->x;
            q[1] += d->y;
            q[2] += d->z;
        }
        v.x = q[0];
        v.y = q[1];
        v.z = q[2];
    }
}

void SubdivisionLevels::markStencilTablesStale()
{
    for (int L = 1; L < levels.count; ++L)
        levels.data[L]->stencilTable.stale = true;
}

void SubdivisionLevels::expectStencilPatches()
{
    for (int L = 1; L < levels.count; ++L) {
        LevelStencilTable& table = levels.data[L]->stencilTable;
        table.patchPending = table.patchPending || !table.stale;
    }
}

int32_t SubdivisionLevels::baseVacatedFrom() const
{
    const size_t n = std::min(tableBase.size(), size_t(owner->vertices.count));
    const Vertex* const* now = owner->vertices.data;
    size_t i = 0;
    while (i < n && tableBase[i] == now[i])
        ++i;
    return int32_t(i);
}

void SubdivisionLevels::growEvaluationPositions(size_t floats)
{
    reserveWithRoom(evaluationPositions, floats);
    if (evaluationPositions.size() < floats)
        evaluationPositions.resize(floats);
}

int SubdivisionLevels::evaluateLevels(int top)
{
    if (!owner)
        return 0;
    top = std::min(top, levels.count - 1);

    // tables first: the levels they fit (or can be built for) share one array
    size_t floats = 3 * size_t(owner->vertices.count);
    int last = 0;
    for (int L = 1; L <= top; ++L) {
        SubdivisionLevel* record = levels.data[L];
        const InnerShape* below = L == 1 ? owner : levels.data[L - 1]->mesh;
        if (!record->mesh || !below)
            break;
        LevelStencilTable& table = record->stencilTable;
        const bool fits = table.fits(record->mesh->vertices, below->vertices) &&
                          (L > 1 || tableBase.size() == size_t(below->vertices.count));
        if (!fits) {
            const bool patched = table.patchPending && !table.stale &&
                                 table.patch(record->mesh->vertices, below->vertices,
                                             L == 1 ? baseVacatedFrom() : table.belowVacatedFrom);
            if (!patched && !table.build(record->mesh->vertices, below->vertices))
                break;
            if (L == 1)
                tableBase.assign(below->vertices.data, below->vertices.data + below->vertices.count);
        }
        floats += 3 * size_t(record->mesh->vertices.count);
        last = L;
    }
    if (last == 0)
        return 0;

    growEvaluationPositions(floats);
    float* positions = evaluationPositions.data();
    for (size_t i = 0; i < tableBase.size(); ++i) {
        positions[3 * i] = tableBase[i]->x;
        positions[3 * i + 1] = tableBase[i]->y;
        positions[3 * i + 2] = tableBase[i]->z;
    }
    const bool displaced = !owner->knownUndisplaced();
    for (int L = 1; L <= last; ++L) {
        const LevelStencilTable& table = levels.data[L]->stencilTable;
        table.evaluate(positions, levels.data[L]->mesh->vertices.data, displaced);
        positions += 3 * size_t(table.sourceCount);
    }
    return last;
}
