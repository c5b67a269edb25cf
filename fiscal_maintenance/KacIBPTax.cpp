#include "fiscal_maintenance/KacIBPTax.h"

#include <QFile>
#include <QFileInfo>
#include <QStringConverter>

#include "foundation/config/CodificacaoTexto.h"

namespace Kestro::PDV::Fiscal {

namespace {

constexpr int CamposLinha = 13;

// A byte-order mark decides; without one, the system's code page (Windows-1252).
QString DecodificarTexto(const QByteArray& bytes) {
    if (auto bom = QStringConverter::encodingForData(bytes)) {
        QString t = QStringDecoder(*bom).decode(bytes);
        if (t.startsWith(QChar(0xFEFF))) t.remove(0, 1);
        return t;
    }
    return Infraestrutura::CodificacaoPadraoSistema()->Decodificar(bytes);
}

QDate LerData(const QString& texto) {
    const QString t = texto.trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid()) d = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
    return d;
}

TKacIBPTaxTabela LerTabela(const QString& texto) {
    bool ok = false;
    const int valor = texto.toInt(&ok);
    if (!ok) throw EKacIBPTax(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto));
    // Only the three tables exist; any other would be refused by the database.
    if (valor < 0 || valor > 2) throw EKacIBPTax(QStringLiteral("'%1' não é uma tabela IBPT válida").arg(texto));
    return TKacIBPTaxTabela(valor);
}

} // namespace

QStringList DividirCamposIBPT(const QString& linha, QChar separador, bool pularBrancos) {
    QStringList campos;
    const qsizetype n = linha.size();
    qsizetype i = 0;
    const auto pular = [&] {
        if (pularBrancos)
            while (i < n && linha[i] <= u' ')
                ++i;
    };
    pular();
    if (i >= n) return campos;
    while (true) {
        QString campo;
        if (linha[i] == u'"') {
            ++i;
            while (i < n) {
                if (linha[i] == u'"') {
                    if (i + 1 < n && linha[i + 1] == u'"') {
                        campo += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                campo += linha[i++];
            }
        }
        while (i < n && linha[i] != separador)
            campo += linha[i++];
        campos << campo;
        if (i >= n) break;
        ++i; // the separator
        pular();
        if (i >= n) {
            campos << QString();
            break;
        }
    }
    return campos;
}

QStringList DividirLinhasTexto(const QString& texto) {
    QStringList linhas;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i] != u'\r' && texto[i] != u'\n') continue;
        linhas << texto.mid(inicio, i - inicio);
        if (texto[i] == u'\r' && i + 1 < texto.size() && texto[i + 1] == u'\n') ++i;
        inicio = i + 1;
    }
    if (inicio < texto.size()) linhas << texto.mid(inicio);
    return linhas;
}

QStringList LerLinhasArquivo(const QString& arquivo) {
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EKacIBPTax(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(arquivo, f.errorString()));
    return DividirLinhasTexto(DecodificarTexto(f.readAll()));
}

double LerAliquotaIBPT(const QString& texto) {
    QString t = texto.trimmed();
    const qsizetype marca = std::max(t.lastIndexOf(u'.'), t.lastIndexOf(u','));
    if (marca >= 0) {
        QString inteira = t.left(marca);
        inteira.remove(u'.').remove(u',');
        t = inteira + u'.' + t.mid(marca + 1);
    }
    bool ok = false;
    const double valor = t.toDouble(&ok);
    return ok ? valor : 0;
}

bool TKacIBPTax::AbrirTabela(const QString& arquivo) {
    if (arquivo.trimmed().isEmpty()) {
        if (Arquivo.isEmpty()) {
            if (URLDownload.trimmed().isEmpty())
                throw EKacIBPTax(QStringLiteral("URL para download da tabela IBPT não foi informada!"));
            return DownloadTabela();
        }
        return LerItensTabelaIBPT() > 0;
    }
    if (!QFileInfo::exists(arquivo))
        throw EKacIBPTax(QStringLiteral("Arquivo informado \"%1\" não encontrando!").arg(arquivo));
    Arquivo = LerLinhasArquivo(arquivo);
    return LerItensTabelaIBPT() > 0;
}

bool TKacIBPTax::DownloadTabela() {
    if (URLDownload.trimmed().isEmpty())
        throw EKacIBPTax(QStringLiteral("URL do arquivo .csv não foi informado em \"URLDownload!\""));
    const TRespostaHttpIBPT r = BaixarHttpsIBPT(Http, URLDownload.trimmed());
    if (!r.Aceita()) return false;
    const QString texto =
        r.Utf8() ? QString::fromUtf8(r.Corpo) : Infraestrutura::CodificacaoPadraoSistema()->Decodificar(r.Corpo);
    Arquivo = DividirLinhasTexto(texto.startsWith(QChar(0xFEFF)) ? texto.mid(1) : texto);
    LerItensTabelaIBPT();
    return true;
}

int TKacIBPTax::LerItensTabelaIBPT() {
    if (Arquivo.isEmpty()) throw EKacIBPTax(QStringLiteral("Arquivo de itens não foi baixado!"));
    VersaoArquivo.clear();
    Fonte.clear();
    ChaveArquivo.clear();
    VigenciaInicio = VigenciaFim = QDate();
    Itens.Clear();
    const auto relatar = [this](const QString& linha, const QString& mensagem) {
        if (OnErroImportacao) OnErroImportacao(linha, mensagem);
    };

    if (Arquivo.size() > 1) {
        const QStringList c = DividirCamposIBPT(Arquivo[1].trimmed(), u';', true);
        if (c.size() == CamposLinha) {
            VigenciaInicio = LerData(c[8]);
            VigenciaFim = LerData(c[9]);
            ChaveArquivo = c[10];
            VersaoArquivo = c[11];
            Fonte = c[12];
        }
    }

    const auto mensagemColunas = [](int i, qsizetype campos) {
        return QStringLiteral("Linha %1: Registro inválido, quantidade de colunas \"%2\" diferente do esperado \"%3\"!")
            .arg(i)
            .arg(campos)
            .arg(CamposLinha);
    };
    for (int i = 1; i < Arquivo.size(); ++i) {
        const QString& linha = Arquivo[i];
        QStringList c = DividirCamposIBPT(linha.trimmed(), u';', true);
        if (c.size() != CamposLinha) {
            QString outra = linha;
            const qsizetype ex = outra.indexOf(QStringLiteral("\"Ex\""));
            if (ex >= 0) outra.replace(ex, 4, QStringLiteral("Ex"));
            c = DividirCamposIBPT(outra, u';', true);
        }
        if (c.isEmpty()) break; // an empty line ends the table
        if (c.size() <= 2) {
            relatar(linha, mensagemColunas(i, c.size()));
            continue;
        }
        if (c[2].trimmed().isEmpty()) {
            relatar(linha, QStringLiteral("Linha %1: Registro inválido, registro em branco!").arg(i));
            continue;
        }
        if (c.size() != CamposLinha) {
            relatar(linha, mensagemColunas(i, c.size()));
            continue;
        }
        try {
            TKacIBPTaxRegistro r;
            r.NCM = c[0].trimmed();
            r.Excecao = c[1].trimmed();
            r.Tabela = LerTabela(c[2].trimmed());
            r.Descricao = c[3].trimmed();
            r.FederalNacional = LerAliquotaIBPT(c[4]);
            r.FederalImportado = LerAliquotaIBPT(c[5]);
            r.Estadual = LerAliquotaIBPT(c[6]);
            r.Municipal = LerAliquotaIBPT(c[7]);
            Itens.New() = std::move(r);
        } catch (const EKacIBPTax& e) {
            relatar(linha, QStringLiteral("Linha %1: ").arg(i + 1) + e.Mensagem());
        }
    }
    return Itens.Count();
}

} // namespace Kestro::PDV::Fiscal
