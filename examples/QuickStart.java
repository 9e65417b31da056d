import com.zelkorant.plugin.optimization.miga.Optimizer;
import com.zelkorant.plugin.optimization.miga.Problem;
import com.zelkorant.plugin.optimization.miga.Result;

/** Minimises the 10-dimensional Rastrigin function on every core. */
public class QuickStart {
    public static void main(String[] args) {
        Result result = Optimizer.minimizing(Problem.of(10, -5.12, 5.12, 16), x -> {
            double sum = 10 * x.length;
            for (double v : x) sum += v * v - 10 * Math.cos(2 * Math.PI * v);
            return sum;
        }).parallel().run();
        System.out.println("best value " + result.bestValue() + " after " + result.evaluations() + " evaluations");
        System.out.println("best design " + java.util.Arrays.toString(result.bestDesign()));
    }
}
