#pragma once
// A migrated test database with the test shop, products and the EAD signer
// of the fiscal-file tests (a key pair made for the test, its public half in
// a PEM file for openssl), and a way to change the database from outside the
// program (isql).
#include <QDateTime>
#include <QDir>
#include <QString>
#include <QStringList>

#include "fiscal_files/AssinaturaEAD.h"
#include "foundation/database/Transacao.h"
#include "testsupport/database/BancoTeste.h"

namespace Kestro::PDV::Fiscal::Teste {

inline constexpr char CNPJLojaTeste[] = "11222333000181";

class TBaseFiscalTeste {
public:
    TBaseFiscalTeste();

    Kestro::Teste::TBancoTeste Banco;
    QString Pasta;           // temporary folder of the files
    QString ChavePublicaPEM; // the signer's public key, for openssl
    TKacEAD EAD;

    BancoDados::TConexao Conectar() const { return Banco.Conectar(); }
    void Sql(const QString& sql, BancoDados::TListaParametros parametros = {});
    QString Valor(const QString& sql);
    // The company (CNPJ with its punctuation, a valid SP state registration).
    void Empresa(const QString& uf = QStringLiteral("SP"));
    void Produto(int id, const QString& descricao, const QString& unidade, const char* preco, const char* estoque,
                 const QString& tipo = QStringLiteral("T"), const char* aliquota = "18");
    // A coupon of terminal `ecf`; modelo 65 with a key gives an NFC-e.
    void Cupom(int ecf, const QDateTime& emissao, int modelo, const QString& chave, const QString& offline,
               const char* total, const QString& cpfCnpj = {}, const QString& situacao = QStringLiteral("F"));
    void ItemCupom(int ecf, const QDateTime& emissao, int item, int produto, const char* quantidade,
                   const char* unitario, const char* total);
    // isql on the database file, as somebody at the shop would do it.
    void Isql(const QString& sql);
    // "Verified OK" when the file's EAD line verifies with openssl.
    QByteArray VerificarComOpenSSL(const QString& arquivo);
    QString Arquivo(const QString& nome) const { return QDir(Pasta).filePath(nome); }
};

QByteArray LerArquivoTeste(const QString& arquivo);
void GravarArquivoTeste(const QString& arquivo, const QByteArray& dados);
// The file's lines (CR LF), without the EAD line.
QStringList LinhasSemEAD(const QString& arquivo);

} // namespace Kestro::PDV::Fiscal::Teste
