#pragma once

// A baseline: a recorded snapshot of what went into one slice, kept on disk so
// that a later slice of the same input can be compared with it; and the
// factories that create and own the baselines of one kind.

#include <map>
#include <memory>
#include <string>

namespace kvbaseline {

class Baseline {
public:
    explicit Baseline(std::string name) : m_name(std::move(name)) {}
    virtual ~Baseline() = default;
    Baseline(const Baseline&) = delete;
    Baseline& operator=(const Baseline&) = delete;

    // Each true on success; compare is true when the input matches the stored
    // baseline. None of them throws.
    virtual bool generate() = 0;
    virtual bool compare() = 0;
    virtual bool update() = 0;

    std::string name() const { return m_name; }
    void set_name(const std::string& name) { m_name = name; }

private:
    std::string m_name;
};

// The baseline of slice outputs: records nothing yet, so every road passes.
class BaselineTarnOutput final : public Baseline {
public:
    using Baseline::Baseline;
    bool generate() override { return true; }
    bool compare() override { return true; }
    bool update() override { return true; }
};

class BaselineFactory {
public:
    virtual ~BaselineFactory() = default;
    virtual std::string name() const = 0;
    // A new baseline named after the kind, owned by the factory.
    virtual Baseline* create() = 0;
    // Frees a baseline this factory owns; anything else is left alone.
    virtual void destroy(Baseline* baseline) = 0;
    virtual bool owns(const Baseline* baseline) const = 0;
};

// The factory of one kind; the integer only tells instantiations apart.
template <class Kind, int Variant>
class BaselineFactoryHelper final : public BaselineFactory {
public:
    explicit BaselineFactoryHelper(std::string name) : m_name(std::move(name)) {}

    std::string name() const override { return m_name; }
    Baseline* create() override {
        auto baseline = std::make_unique<Kind>(m_name);
        Baseline* address = baseline.get();
        m_instances.emplace(address, std::move(baseline));
        return address;
    }
    void destroy(Baseline* baseline) override { m_instances.erase(baseline); }
    bool owns(const Baseline* baseline) const override {
        return baseline != nullptr && m_instances.count(baseline) != 0;
    }

private:
    std::string m_name;
    std::map<const Baseline*, std::unique_ptr<Baseline>> m_instances;
};

} // namespace kvbaseline
