// An optional observer of the frame's phases, for benchmark runners: the game
// core marks the start and end of each phase when one is installed, and costs a
// null check when none is. Main thread; the hook must outlive its installation.
#pragma once

namespace gamelua {

class FrameTimingHook {
public:
    // STEP: one fixed world step (nested in PHYSICS); PHYSICS: the frame's
    // fixed-step loop; UPDATE: the whole update of the frame (PHYSICS within it);
    // DRAW: clearing and the scripts' drawing; PRESENT: showing the frame.
    enum Phase { STEP, PHYSICS, UPDATE, DRAW, PRESENT };

    virtual ~FrameTimingHook() = default;
    virtual void begin(Phase phase) = 0;
    virtual void end(Phase phase) = 0;

    static FrameTimingHook* current() { return current_; }
    // Null removes the hook.
    static void install(FrameTimingHook* hook) { current_ = hook; }

    // Marks one phase for the life of the scope; the hook is read once, at its start.
    class Scope {
    public:
        explicit Scope(Phase phase) : phase_(phase), hook_(current_) {
            if (hook_) hook_->begin(phase_);
        }
        ~Scope() { finish(); }
        // Ends the phase before the scope does; later calls do nothing.
        void finish() {
            if (hook_) hook_->end(phase_);
            hook_ = nullptr;
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Phase phase_;
        FrameTimingHook* hook_;
    };

private:
    inline static FrameTimingHook* current_ = nullptr;
};

}  // namespace gamelua
