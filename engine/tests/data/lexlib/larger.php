<?php

declare(strict_types=1);

namespace App\Billing;

use App\Billing\Contracts\{InvoiceRepository, TaxPolicy};
use DateTimeImmutable;
use InvalidArgumentException;

/**
 * Builds invoices from the open orders of one customer.
 *
 * @author  Billing team
 */
#[\Attribute(\Attribute::TARGET_CLASS)]
final class InvoiceBuilder implements \Countable
{
    public const DEFAULT_CURRENCY = 'EUR';
    private const ROUNDING = 2;

    /** @var array<int, array{sku: string, qty: int, price: float}> */
    private array $lines = [];
    private ?DateTimeImmutable $issuedAt = null;

    public function __construct(
        private readonly InvoiceRepository $repository,
        private readonly TaxPolicy $taxes,
        private string $currency = self::DEFAULT_CURRENCY,
    ) {
    }

    public function addLine(string $sku, int $qty, float $price): static
    {
        if ($qty <= 0) {
            throw new InvalidArgumentException("Quantity of {$sku} must be positive, got $qty");
        }
        $this->lines[] = ['sku' => $sku, 'qty' => $qty, 'price' => $price];

        return $this;
    }

    public function count(): int
    {
        return \count($this->lines);
    }

    public function total(): float
    {
        $sum = array_reduce(
            $this->lines,
            static fn (float $carry, array $line): float => $carry + $line['qty'] * $line['price'],
            0.0
        );

        return round($sum * (1 + $this->taxes->rateFor($this->currency)), self::ROUNDING);
    }

    public function label(): string
    {
        return match (true) {
            $this->total() > 10_000 => 'large',
            $this->total() > 1e3 => 'medium',
            default => 'small',
        };
    }

    public function summary(): string
    {
        $count = $this->count();
        $total = number_format($this->total(), self::ROUNDING);

        return <<<TEXT
            Invoice for {$count} line(s)
            Total: {$total} {$this->currency}
            Issued: {$this->issuedAt?->format('Y-m-d')}
            TEXT;
    }

    public function template(): string
    {
        return <<<'HTML'
            <table class="invoice">
              <tr><td>{{ sku }}</td><td>{{ qty }}</td></tr>
            </table>
            HTML;
    }

    public function issue(): int
    {
        $this->issuedAt = new DateTimeImmutable('now');
        try {
            $id = $this->repository->store($this->lines, $this->currency);
        } catch (\RuntimeException $e) {
            // Retry once with a fresh connection; a second failure goes to the caller.
            $this->repository->reconnect();
            $id = $this->repository->store($this->lines, $this->currency);
        } finally {
            $this->lines = [];
        }

        return $id;
    }
}

interface Exporter
{
    public function export(InvoiceBuilder $invoice): string;
}

abstract class BaseExporter implements Exporter
{
    protected static int $exported = 0;

    abstract protected function format(array $fields): string;

    public function export(InvoiceBuilder $invoice): string
    {
        self::$exported++;
        $fields = ['count' => $invoice->count(), 'total' => $invoice->total()];
        foreach ($fields as $key => &$value) {
            $value = is_float($value) ? sprintf('%.2f', $value) : (string) $value;
        }
        unset($value);

        return $this->format($fields);
    }
}

enum Status: string
{
    case Draft = 'draft';
    case Issued = 'issued';

    public function isFinal(): bool
    {
        return $this === self::Issued;
    }
}

$builder = new InvoiceBuilder($repository, $taxes);
$builder->addLine('A-100', 2, 19.99)->addLine('B-7', 1, 5.0);
$rows = array_map(fn ($l) => $l['sku'], [['sku' => 'x']]);
echo $builder->summary(), PHP_EOL;
?>
<!DOCTYPE html>
<html>
<head>
  <title><?= htmlspecialchars($title ?? 'Invoice') ?></title>
  <style>
    .invoice td { padding: 2px 6px; border-bottom: 1px solid #ccc; }
  </style>
</head>
<body>
  <h1>Invoice <?php echo $builder->count(); ?></h1>
  <?php if ($builder->count() > 0): ?>
    <ul>
    <?php foreach ($rows as $i => $sku): ?>
      <li data-index="<?= $i ?>"><?= $sku ?></li>
    <?php endforeach; ?>
    </ul>
  <?php else: ?>
    <p>No lines.</p>
  <?php endif; ?>
  <script>
    document.querySelectorAll('li').forEach(function (li) {
      li.addEventListener('click', () => alert(li.dataset.index));
    });
  </script>
</body>
</html>
