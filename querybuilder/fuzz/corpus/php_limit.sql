SELECT u.userID, SUM( o.amount ) FROM users u JOIN orders o ON o.customer_id = u.userID WHERE o.created > :since GROUP BY u.userID LIMIT ?, ? FOR UPDATE
