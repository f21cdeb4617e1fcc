<?php
/**
 * Orders of the shop: loading, totals and the mail that confirms them.
 */

namespace Shop\Orders;

use Shop\Mail\Mailer;
use Shop\Db\Connection;

final class OrderService
{
	private const VAT_RATE = 0.19;

	public function __construct(
		private Connection $db,
		private Mailer $mailer,
	) {
	}

	public function find(int $id): ?array
	{
		$row = $this->db->fetchOne('SELECT * FROM orders WHERE id = ?', [$id]);
		if ($row === false) {
			return null;
		}
		$row['items'] = $this->items($id);
		return $row;
	}

	private function items(int $orderId): array
	{
		return $this->db->fetchAll(
			'SELECT sku, title, quantity, price FROM order_items WHERE order_id = ?',
			[$orderId]
		);
	}

	public function total(array $order): float
	{
		$net = 0.0;
		foreach ($order['items'] as $item) {
			$net += $item['quantity'] * $item['price'];
		}
		// Rounded once, at the end: rounding each item drifts by cents.
		return round($net * (1 + self::VAT_RATE), 2);
	}

	public function confirm(int $id): bool
	{
		$order = $this->find($id);
		if (!$order) {
			throw new \InvalidArgumentException("No order $id");
		}
		$body = sprintf("Order %d: %.2f EUR\n", $id, $this->total($order));
		foreach ($order['items'] as $n => $item) {
			$body .= ($n + 1) . ". {$item['title']} x {$item['quantity']}\n";
		}
		return $this->mailer->send($order['email'], 'Your order', $body);
	}
}
?>
<html><body><p class="note">Orders are mailed at once.</p></body></html>
