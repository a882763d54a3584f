domains=a.test,b.test
