#include "fiscal_files/tests/BaseFiscalTeste.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include "testsupport/TesteUtil.h"
#include "testsupport/database/EsquemaTeste.h"

namespace Kestro::PDV::Fiscal::Teste {

using namespace Kestro::BancoDados;

TBaseFiscalTeste::TBaseFiscalTeste()
    : Banco(Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloEsquema())),
      Pasta(Kestro::Teste::NovaPastaTemporaria(QStringLiteral("arquivos-fiscais"))) {
    QByteArray publica, privada;
    TKacEAD::GerarChaves(publica, privada);
    ChavePublicaPEM = QDir(Pasta).filePath(QStringLiteral("publica.pem"));
    GravarArquivoTeste(ChavePublicaPEM, publica);
    EAD.OnGetChavePrivada = [privada](QByteArray& chave) { chave = privada; };
}

void TBaseFiscalTeste::Sql(const QString& sql, TListaParametros parametros) {
    TConexao c = Conectar();
    TTransacao tx = c.IniciarTransacao();
    tx.Executar(sql, parametros);
    tx.Confirmar();
}

QString TBaseFiscalTeste::Valor(const QString& sql) {
    TConexao c = Conectar();
    TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    return tx.ConsultarValor(sql).ComoTexto().trimmed();
}

void TBaseFiscalTeste::Empresa(const QString& uf) {
    Sql(QStringLiteral("insert into TB_EMPRESA (ID_EMPRESA, CNPJ, RAZAO_SOCIAL, NOME_FANTASIA, INSCR_ESTADUAL, "
                       "INSCR_MUNICIPAL, UF, CIDADE, CRT) values (1, '11.222.333/0001-81', 'LOJA DE TESTE LTDA', "
                       "'LOJA TESTE', '110.042.490.114', '12345', :UF, 'SAO PAULO', 1)"),
        {{QStringLiteral("UF"), uf}});
}

void TBaseFiscalTeste::Produto(int id, const QString& descricao, const QString& unidade, const char* preco,
                               const char* estoque, const QString& tipo, const char* aliquota) {
    Sql(QStringLiteral("insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE, VL_UNITARIO, QT_ESTOQUE, "
                       "ALIQUOTA_TIPO, ALIQUOTA_VALOR) values (:ID, :D, :U, :P, :E, :T, :A)"),
        {{QStringLiteral("ID"), id},
         {QStringLiteral("D"), descricao},
         {QStringLiteral("U"), unidade},
         {QStringLiteral("P"), Currency::Parse(QString::fromLatin1(preco))},
         {QStringLiteral("E"), Currency::Parse(QString::fromLatin1(estoque))},
         {QStringLiteral("T"), tipo},
         {QStringLiteral("A"), Currency::Parse(QString::fromLatin1(aliquota))}});
}

void TBaseFiscalTeste::Cupom(int ecf, const QDateTime& emissao, int modelo, const QString& chave,
                             const QString& offline, const char* total, const QString& cpfCnpj,
                             const QString& situacao) {
    const Currency valor = Currency::Parse(QString::fromLatin1(total));
    Sql(QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, SITUACAO, COO, VL_SUBTOTAL, VL_DESCONTO, VL_ACRESCIMO, "
                       "VL_TOTAL, DFE_MODELO, DFE_CHAVE, DFE_NFCE_OFFLINE, DFE_NUMERO, DFE_SERIE, CPF_CNPJ) "
                       "values (:E, :D, :S, :COO, :V, 0, 0, :V, :M, :C, :O, :N, 1, :CPF)"),
        {{QStringLiteral("E"), ecf},
         {QStringLiteral("D"), emissao},
         {QStringLiteral("S"), situacao},
         {QStringLiteral("COO"), int(emissao.time().msecsSinceStartOfDay() / 1000)},
         {QStringLiteral("V"), valor},
         {QStringLiteral("M"), modelo},
         {QStringLiteral("C"), chave.isEmpty() ? TValor() : TValor(chave)},
         {QStringLiteral("O"), offline.isEmpty() ? TValor() : TValor(offline)},
         {QStringLiteral("N"), chave.isEmpty() ? TValor() : TValor(chave.mid(25, 9).toInt())},
         {QStringLiteral("CPF"), cpfCnpj.isEmpty() ? TValor() : TValor(cpfCnpj)}});
}

void TBaseFiscalTeste::ItemCupom(int ecf, const QDateTime& emissao, int item, int produto, const char* quantidade,
                                 const char* unitario, const char* total) {
    Sql(QStringLiteral("insert into TB_CUPOM_ITEM (ECF, DT_EMISSAO, ID_ITEM, ID_PRODUTO, UNIDADE, QUANTIDADE, "
                       "VL_UNITARIO, VL_TOTAL, ALIQUOTA_TIPO, ALIQUOTA_VALOR) "
                       "select :E, :D, :I, ID_PRODUTO, UNIDADE, :Q, :U, :T, ALIQUOTA_TIPO, ALIQUOTA_VALOR "
                       "from TB_PRODUTO where ID_PRODUTO = :P"),
        {{QStringLiteral("E"), ecf},
         {QStringLiteral("D"), emissao},
         {QStringLiteral("I"), item},
         {QStringLiteral("P"), produto},
         {QStringLiteral("Q"), Currency::Parse(QString::fromLatin1(quantidade))},
         {QStringLiteral("U"), Currency::Parse(QString::fromLatin1(unitario))},
         {QStringLiteral("T"), Currency::Parse(QString::fromLatin1(total))}});
}

void TBaseFiscalTeste::Isql(const QString& sql) { Kestro::Teste::ExecutarIsql(Banco, sql); }

QByteArray TBaseFiscalTeste::VerificarComOpenSSL(const QString& arquivo) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(Pasta);
    // The tools' own texts, whatever locale the test runs under.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(ambiente);
    p.start(QStringLiteral("bash"),
            {QStringLiteral("-c"),
             QStringLiteral("tail -c256 '%1' | xxd -r -p > assinatura.bin && head -c -259 '%1' > corpo.bin && "
                            "openssl dgst -md5 -verify '%2' -signature assinatura.bin corpo.bin")
                 .arg(arquivo, ChavePublicaPEM)});
    p.waitForFinished(30000);
    return p.readAll().trimmed();
}

QByteArray LerArquivoTeste(const QString& arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void GravarArquivoTeste(const QString& arquivo, const QByteArray& dados) {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << arquivo.toStdString();
    f.write(dados);
}

QStringList LinhasSemEAD(const QString& arquivo) {
    QStringList r;
    for (const QString& l : QString::fromLatin1(LerArquivoTeste(arquivo)).split(QStringLiteral("\r\n")))
        if (!l.isEmpty() && !l.startsWith(QLatin1String("EAD"))) r << l;
    return r;
}

} // namespace Kestro::PDV::Fiscal::Teste
