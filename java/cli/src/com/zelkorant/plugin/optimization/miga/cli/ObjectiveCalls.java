package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.BatchObjective;
import com.zelkorant.plugin.optimization.miga.DesignObjective;
import java.util.concurrent.atomic.LongAdder;

/**
 * How many designs of one run reached the objective: fewer than the run's evaluations when
 * --cache answered repeated designs or the journal replayed recorded generations.
 */
final class ObjectiveCalls {
    private final LongAdder calls = new LongAdder();

    /** The objective, counting each design it evaluates. */
    DesignObjective countingDesigns(DesignObjective objective) {
        return design -> {
            calls.increment();
            return objective.evaluate(design);
        };
    }

    /** The batch objective, counting the designs of each batch. */
    BatchObjective countingBatches(BatchObjective objective) {
        return designs -> {
            calls.add(designs.count());
            return objective.evaluate(designs);
        };
    }

    long count() {
        return calls.sum();
    }
}
